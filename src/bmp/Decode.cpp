// SPDX-License-Identifier: MIT
// Decoding a whole file, in stages: the file header, the information
// header, the colour masks, the colour table, the size check, the pixel
// data's place, the choice of pages and the pixel array.
#include "bmp/BmpReader.h"
#include "bmp/Format.h"
#include "bmp/PixelArrays.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace bmp {
namespace {

using namespace format;

// Every byte of the file goes through here: reads are checked against the
// source's length, never trusted from a header field.
class Cursor {
public:
    explicit Cursor(ByteSource& source) : source_(source) {}

    uint64_t Size() const { return source_.Size(); }
    void Seek(uint64_t position) { position_ = position; }
    uint64_t Position() const { return position_; }

    // Exactly n bytes into dst, or false when the data ends first.
    bool ReadExact(void* dst, size_t n) {
        if (n == 0) return true;
        std::span<const uint8_t> got = source_.Read(position_, n);
        if (got.size() != n) return false;
        std::memcpy(dst, got.data(), n);
        position_ += n;
        return true;
    }

private:
    ByteSource& source_;
    uint64_t position_ = 0;
};

bool ValidBits(int bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

bool ValidCompression(uint32_t compression, int bits) {
    switch (compression) {
        case kCompressionNone: return true;
        case kCompressionRle8: return bits == 8;
        case kCompressionRle4: return bits == 4;
        case kCompressionBitFields: return bits == 16 || bits == 32;
        default: return false;
    }
}

// What the headers tell, gathered stage by stage.
struct Headers {
    uint32_t pixelOffset = 0;
    uint32_t headerSize = 0;
    uint32_t kept = 0;  // bytes of the header held in `header`
    uint8_t header[kLargestKnownHeader] = {};
    uint32_t colorsUsed = 0;
    uint32_t imageSize = 0;
    int64_t rows = 0;
    Picture pic;
};

// The file header: the signature and where the pixel array starts; then the
// information header's fields, of either the core or the Windows layout.
Status ReadHeaders(Cursor& in, Headers& h) {
    uint8_t fileHeader[kFileHeaderSize];
    if (!in.ReadExact(fileHeader, sizeof fileHeader)) return Status::ReadError;
    if (fileHeader[0] != 'B' || fileHeader[1] != 'M') return Status::Invalid;
    h.pixelOffset = Le32(fileHeader + 10);

    uint8_t* header = h.header;
    if (!in.ReadExact(header, 4)) return Status::ReadError;
    h.headerSize = Le32(header);
    if (h.headerSize != kCoreHeaderSize && h.headerSize < kInfoHeaderSize) return Status::Invalid;
    if (kFileHeaderSize + uint64_t{h.headerSize} > in.Size()) return Status::ReadError;
    h.kept = std::min(h.headerSize, kLargestKnownHeader);
    if (!in.ReadExact(header + 4, h.kept - 4)) return Status::ReadError;
    in.Seek(kFileHeaderSize + uint64_t{h.headerSize});

    Picture& pic = h.pic;
    int64_t height = 0;
    int planes = 0;
    if (h.headerSize == kCoreHeaderSize) {
        pic.width = Le16(header + 4);
        height = Le16(header + 6);
        planes = Le16(header + 8);
        pic.bitCount = Le16(header + 10);
    } else {
        pic.width = static_cast<int32_t>(Le32(header + 4));
        height = static_cast<int32_t>(Le32(header + 8));
        planes = Le16(header + 12);
        pic.bitCount = Le16(header + 14);
        pic.compression = Le32(header + 16);
        h.imageSize = Le32(header + 20);
        h.colorsUsed = Le32(header + 32);
    }
    if (planes != 1 || !ValidBits(pic.bitCount) || !ValidCompression(pic.compression, pic.bitCount))
        return Status::Invalid;
    pic.topDown = height < 0;
    if (pic.width <= 0 || height == 0 || (pic.topDown && pic.RunLength())) return Status::Invalid;
    h.rows = height < 0 ? -height : height;
    return Status::Ok;
}

// The colour masks: after the header for bit fields (inside it from version
// 2 on), the fixed ones otherwise.
Status ReadMasks(Cursor& in, Headers& h) {
    Picture& pic = h.pic;
    if (pic.compression == kCompressionBitFields) {
        uint8_t masks[12];
        if (h.headerSize >= kHeaderWithMasksSize) {
            std::memcpy(masks, h.header + kInfoHeaderSize, sizeof masks);
        } else if (!in.ReadExact(masks, sizeof masks)) {
            return Status::ReadError;
        }
        for (size_t i = 0; i < 3; ++i) pic.masks[i] = Le32(masks + 4 * i);
    } else if (pic.bitCount == 16) {
        pic.masks[0] = 0x7C00, pic.masks[1] = 0x03E0, pic.masks[2] = 0x001F;
    } else if (pic.bitCount == 32) {
        pic.masks[0] = 0xFF0000, pic.masks[1] = 0xFF00, pic.masks[2] = 0xFF;
    }
    return Status::Ok;
}

// The colour table: entries past it are the missing colour.
Status ReadColourTable(Cursor& in, Headers& h) {
    Picture& pic = h.pic;
    uint32_t colors = h.colorsUsed;
    if (colors == 0 && pic.bitCount <= 8) colors = 1u << pic.bitCount;
    colors = std::min<uint32_t>(colors, 256);
    const size_t entrySize = h.headerSize == kCoreHeaderSize ? 3 : 4;
    uint8_t table[256 * 4];
    if (!in.ReadExact(table, colors * entrySize)) return Status::ReadError;
    std::fill_n(pic.palette, 256, kMissingPixel);
    for (uint32_t i = 0; i < colors; ++i) {
        const uint8_t* e = table + i * entrySize;
        pic.palette[i] = Rgb(e[2], e[1], e[0]);
    }
    return Status::Ok;
}

// The picture's size against the largest one accepted.
Status CheckSize(Headers& h) {
    Picture& pic = h.pic;
    if (pic.width > kMaxSide || h.rows > kMaxSide || int64_t{pic.width} * h.rows > kMaxPixels)
        return Status::OsError;
    pic.height = static_cast<int32_t>(h.rows);
    pic.rowLength = (uint64_t(pic.width) * uint64_t(pic.bitCount) + 31) / 32 * 4;
    return Status::Ok;
}

// Where the pixel array lies: only what the picture can use is read, the
// image-size field (or a whole array when it is 0), never more than the rows
// need; for run-length data never more than a generous encoding of every
// pixel; never past the file's end.
struct PixelData {
    uint64_t offset = 0;
    uint64_t length = 0;
};

PixelData FindPixelData(const Cursor& in, const Headers& h) {
    const Picture& pic = h.pic;
    const uint64_t rows = uint64_t(pic.height);
    const uint64_t pixelCount = uint64_t(pic.width) * rows;
    uint64_t wanted = h.imageSize != 0 ? h.imageSize : pic.rowLength * rows;
    if (pic.RunLength()) {
        wanted = std::min<uint64_t>(wanted, 4 * pixelCount + 2 * rows + 2);
    } else {
        wanted = std::min<uint64_t>(wanted, pic.rowLength * rows);
    }
    const uint64_t present = h.pixelOffset < in.Size() ? in.Size() - h.pixelOffset : 0;
    return {h.pixelOffset, std::min(wanted, present)};
}

// Huge pages save most of the page faults where the data writes at least
// half of the picture; they then hold at most twice what is written.
// Otherwise 4 KiB pages: only the pages written are held. Run-length data
// too short to write half the picture (a pair of bytes writes at most 255
// pixels) takes 4 KiB pages; other run-length data has its pages fitted as
// it is decoded (Fitting).
Pages ChoosePages(const Picture& pic, PixelData data) {
    const uint64_t pixelCount = uint64_t(pic.width) * uint64_t(pic.height);
    if (pic.RunLength())
        return data.length / 2 * 255 * 2 >= pixelCount ? Pages::Fitting : Pages::Small;
    return data.length * 2 >= pic.rowLength * uint64_t(pic.height) ? Pages::Huge : Pages::Small;
}

}  // namespace

Result Decode(ByteSource& source, Pages pages) {
    if (source.Size() == 0) return Result::Failure(Status::Empty);
    Cursor in(source);
    Headers h;
    if (Status s = ReadHeaders(in, h); s != Status::Ok) return Result::Failure(s);
    if (Status s = ReadMasks(in, h); s != Status::Ok) return Result::Failure(s);
    if (Status s = ReadColourTable(in, h); s != Status::Ok) return Result::Failure(s);
    if (CheckSize(h) != Status::Ok) return Result::Failure(Status::OsError, ENOMEM);
    const Picture& pic = h.pic;
    const PixelData data = FindPixelData(in, h);
    if (pages == Pages::Fitting) pages = ChoosePages(pic, data);

    Result result;
    result.image.pixels = AllocatePixels(uint64_t(pic.width) * uint64_t(pic.height), pages);
    if (!result.image.pixels) return Result::Failure(Status::OsError, ENOMEM);
    result.image.width = pic.width;
    result.image.height = pic.height;
    if (h.headerSize > kInfoHeaderSize)
        result.image.headerExtra.assign(h.header + kInfoHeaderSize, h.header + h.kept);
    if (pic.RunLength()) {
        DecodeRunLength(pic, source, data.offset, data.length, result.image.pixels,
                        pages == Pages::Fitting);
    } else {
        DecodeRows(pic, source, data.offset, data.length, result.image.pixels.get());
    }
    result.status = Status::Ok;
    return result;
}

Result Decode(std::span<const uint8_t> file, Pages pages) {
    MemorySource source(file);
    return Decode(source, pages);
}

}  // namespace bmp
