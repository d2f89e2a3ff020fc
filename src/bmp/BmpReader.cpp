// SPDX-License-Identifier: MIT
#include "bmp/BmpReader.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define VELTRANO_HEAP_ONLY 1  // the sanitizer watches heap blocks only
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELTRANO_HEAP_ONLY 1
#endif
#endif

namespace bmp {
namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kHeaderWithMasksSize = 52;  // version 2 and later
constexpr uint32_t kLargestKnownHeader = 124;  // version 5

constexpr uint32_t kCompressionNone = 0;
constexpr uint32_t kCompressionRle8 = 1;
constexpr uint32_t kCompressionRle4 = 2;
constexpr uint32_t kCompressionBitFields = 3;

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) {
    return 0xFF000000u | r << 16 | g << 8 | b;
}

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

    // Up to n bytes, as many as the data holds.
    std::span<const uint8_t> ReadUpTo(uint64_t n) {
        if (position_ >= Size()) return {};
        uint64_t available = std::min<uint64_t>(n, Size() - position_);
        std::span<const uint8_t> got = source_.Read(position_, static_cast<size_t>(available));
        position_ += got.size();
        return got;
    }

private:
    ByteSource& source_;
    uint64_t position_ = 0;
};

// One colour channel of a 16- or 32-bit picture: value v of max scales to
// round(v * 255 / max).
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;
    std::vector<uint8_t> table;  // when max is small enough to tabulate

    explicit Channel(uint32_t m) : mask(m) {
        if (mask == 0) return;
        shift = std::countr_zero(mask);
        max = mask >> shift;
        if (max <= 0xFFFF) {
            table.resize(size_t{max} + 1);
            for (uint32_t v = 0; v <= max; ++v) table[v] = Scale(v);
        }
    }
    uint8_t Scale(uint64_t v) const {
        return max == 0 ? uint8_t{0} : static_cast<uint8_t>((v * 510 + max) / (uint64_t{max} * 2));
    }
    uint32_t Of(uint32_t pixel) const {
        uint32_t v = (pixel & mask) >> shift;
        return table.empty() ? Scale(v) : table[v];
    }
};

struct Picture {
    int32_t width = 0;
    int32_t height = 0;
    bool topDown = false;
    int bitCount = 0;
    uint32_t compression = kCompressionNone;
    uint32_t masks[3] = {0, 0, 0};  // red, green, blue
    uint64_t rowLength = 0;
    uint32_t palette[256];
};

void RowIndexed1(const uint8_t* in, uint32_t* out, int32_t n, const uint32_t* palette) {
    int32_t x = 0;
    for (; x + 8 <= n; x += 8) {
        uint8_t b = *in++;
        for (int bit = 0; bit < 8; ++bit) out[x + bit] = palette[(b >> (7 - bit)) & 1];
    }
    for (int bit = 0; x < n; ++x, ++bit) out[x] = palette[(*in >> (7 - bit)) & 1];
}

void RowIndexed4(const uint8_t* in, uint32_t* out, int32_t n, const uint32_t* palette) {
    int32_t x = 0;
    for (; x + 2 <= n; x += 2, ++in) {
        out[x] = palette[*in >> 4];
        out[x + 1] = palette[*in & 15];
    }
    if (x < n) out[x] = palette[*in >> 4];
}

void RowIndexed8(const uint8_t* in, uint32_t* out, int32_t n, const uint32_t* palette) {
    for (int32_t x = 0; x < n; ++x) out[x] = palette[in[x]];
}

// Blue, green, red: the output's byte order too, so four pixels come from
// three words.
void Row24(const uint8_t* in, uint32_t* out, int32_t n) {
    int32_t x = 0;
    for (; x + 4 <= n; x += 4, in += 12) {
        uint32_t a = Le32(in), b = Le32(in + 4), c = Le32(in + 8);
        out[x] = 0xFF000000u | (a & 0xFFFFFFu);
        out[x + 1] = 0xFF000000u | a >> 24 | (b & 0xFFFFu) << 8;
        out[x + 2] = 0xFF000000u | b >> 16 | (c & 0xFFu) << 16;
        out[x + 3] = 0xFF000000u | c >> 8;
    }
    for (; x < n; ++x, in += 3) out[x] = Rgb(in[2], in[1], in[0]);
}

#if defined(__x86_64__)
// Sixteen bytes in, four pixels out, with one shuffle; the last pixels of a
// row go the plain way, so no load reaches past the row.
__attribute__((target("ssse3"))) void Row24Shuffle(const uint8_t* in, uint32_t* out, int32_t n) {
    const __m128i order = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    int32_t x = 0;
    for (; x + 6 <= n; x += 4, in += 12) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                         _mm_or_si128(_mm_shuffle_epi8(bytes, order), opaque));
    }
    Row24(in, out + x, n - x);
}

const bool kHasShuffle = __builtin_cpu_supports("ssse3");
#endif

void Row24Fast(const uint8_t* in, uint32_t* out, int32_t n) {
#if defined(__x86_64__)
    if (kHasShuffle) return Row24Shuffle(in, out, n);
#endif
    Row24(in, out, n);
}

// Blue, green, red, unused: on a little-endian machine one word each.
void Row32(const uint8_t* in, uint32_t* out, int32_t n) {
    for (int32_t x = 0; x < n; ++x, in += 4) out[x] = Le32(in) | 0xFF000000u;
}

void RowFields(const uint8_t* in, uint32_t* out, int32_t n, int bytes, const Channel* c) {
    for (int32_t x = 0; x < n; ++x, in += bytes) {
        uint32_t p = bytes == 2 ? Le16(in) : Le32(in);
        out[x] = Rgb(c[0].Of(p), c[1].Of(p), c[2].Of(p));
    }
}

// Uncompressed and bit-field pixel arrays. What the data does not reach, in
// whole rows or in part of one, is left as it is: the missing colour.
void DecodeRows(const Picture& pic, std::span<const uint8_t> data, uint32_t* pixels) {
    const int32_t w = pic.width;
    const int bits = pic.bitCount;
    const bool fields =
        bits == 16 || (bits == 32 && !(pic.masks[0] == 0xFF0000 && pic.masks[1] == 0xFF00 &&
                                       pic.masks[2] == 0xFF));
    std::vector<Channel> channels;
    if (fields) {
        uint32_t limit = bits == 16 ? 0xFFFFu : 0xFFFFFFFFu;
        for (uint32_t m : pic.masks) channels.emplace_back(m & limit);
    }
    for (int32_t r = 0; r < pic.height; ++r) {
        uint32_t* out = pixels + uint64_t(pic.topDown ? r : pic.height - 1 - r) * uint64_t(w);
        uint64_t start = uint64_t(r) * pic.rowLength;
        if (start >= data.size()) break;  // and so are all later rows
        int32_t n = w;
        if (data.size() - start < pic.rowLength) {
            uint64_t whole = (data.size() - start) * 8 / uint64_t(bits);
            n = static_cast<int32_t>(std::min<uint64_t>(whole, uint64_t(w)));
        }
        const uint8_t* in = data.data() + start;
        if (fields) {
            RowFields(in, out, n, bits / 8, channels.data());
        } else {
            switch (bits) {
                case 1: RowIndexed1(in, out, n, pic.palette); break;
                case 4: RowIndexed4(in, out, n, pic.palette); break;
                case 8: RowIndexed8(in, out, n, pic.palette); break;
                case 24: Row24Fast(in, out, n); break;
                default: Row32(in, out, n); break;
            }
        }
    }
}

// Run-length pixel arrays (8 and 4 bits), always stored bottom-up: calls
// visit(offset, n, index) for each piece of a row the data gives, n pixels
// from offset on whose colour indices are index(0) to index(n - 1). No pixel
// is given twice; pixels past a row's end are dropped.
template <class Visit>
void WalkRunLength(const Picture& pic, std::span<const uint8_t> data, Visit&& visit) {
    const bool four = pic.compression == kCompressionRle4;
    const uint64_t w = uint64_t(pic.width);
    const uint64_t h = uint64_t(pic.height);
    uint64_t x = 0, y = 0;
    size_t pos = 0;
    auto room = [&] { return x < w ? w - x : 0; };
    while (y < h && pos + 2 <= data.size()) {
        const uint8_t count = data[pos], value = data[pos + 1];
        pos += 2;
        if (count > 0) {
            visit((h - 1 - y) * w + x, std::min<uint64_t>(count, room()), [&](uint64_t i) {
                return uint8_t(four ? (i % 2 == 0 ? value >> 4 : value & 15) : value);
            });
            x += count;
        } else if (value == 0) {  // end of line
            x = 0;
            ++y;
        } else if (value == 1) {  // end of picture
            break;
        } else if (value == 2) {  // move right and up
            if (pos + 2 > data.size()) break;
            x = std::min<uint64_t>(x + data[pos], w);
            y += data[pos + 1];
            pos += 2;
        } else {  // a literal run of `value` pixels, padded to a 16-bit boundary
            const size_t bytes = four ? (value + 1u) / 2 : value;
            const size_t present = std::min(bytes, data.size() - pos);
            const uint64_t given = four ? std::min<uint64_t>(value, 2 * present) : present;
            const uint8_t* in = data.data() + pos;
            visit((h - 1 - y) * w + x, std::min(given, room()), [&](uint64_t i) {
                return uint8_t(four ? (i % 2 == 0 ? in[i / 2] >> 4 : in[i / 2] & 15) : in[i]);
            });
            x += given;
            pos += bytes + (bytes & 1);
        }
    }
}

// What no run reaches is left as it is, the missing colour.
void DecodeRunLength(const Picture& pic, std::span<const uint8_t> data, uint32_t* pixels) {
    WalkRunLength(pic, data, [&](uint64_t offset, uint64_t n, auto index) {
        for (uint64_t i = 0; i < n; ++i) pixels[offset + i] = pic.palette[index(i)];
    });
}

uint64_t RunLengthPixels(const Picture& pic, std::span<const uint8_t> data) {
    uint64_t count = 0;
    WalkRunLength(pic, data, [&](uint64_t, uint64_t n, auto) { count += n; });
    return count;
}

Result Fail(Status status, int osError = 0) {
    Result r;
    r.status = status;
    r.osError = osError;
    return r;
}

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

}  // namespace

void PixelsDeleter::operator()(uint32_t* pixels) const {
    if (mappedBytes != 0) {
        munmap(pixels, mappedBytes);
    } else {
        std::free(pixels);
    }
}

Pixels AllocatePixels(size_t count, Pages pages) {
    static_assert(kMissingPixel == 0, "storage starts as all-zero words");
    if (count > SIZE_MAX / sizeof(uint32_t)) return Pixels();
#ifndef VELTRANO_HEAP_ONLY
    constexpr size_t kOwnMapping = size_t{128} << 10;
    constexpr size_t kHugePage = size_t{2} << 20;
    const size_t bytes = count * sizeof(uint32_t);
    if (bytes >= kOwnMapping) {
        // Anonymous memory reads as zero until written. Huge pages only where
        // asked for and at least one fits; otherwise they are ruled out, also
        // against a system that would give them unasked or gather the written
        // pages into them later.
        const bool huge = pages == Pages::Huge && bytes >= kHugePage;
        const size_t mapped = huge ? (bytes + kHugePage - 1) / kHugePage * kHugePage : bytes;
        void* p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) return Pixels();
        madvise(p, mapped, huge ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
        return Pixels(static_cast<uint32_t*>(p), PixelsDeleter{mapped});
    }
#else
    (void)pages;
#endif
    // calloc, not a fill: large blocks come zeroed from the system unwritten.
    return Pixels(static_cast<uint32_t*>(std::calloc(count, sizeof(uint32_t))));
}

std::span<const uint8_t> MemorySource::Read(uint64_t offset, size_t length) {
    if (offset >= data_.size()) return {};
    return data_.subspan(static_cast<size_t>(offset),
                         std::min<uint64_t>(length, data_.size() - offset));
}

Result Decode(ByteSource& source, Pages pages) {
    if (source.Size() == 0) return Fail(Status::Empty);
    Cursor in(source);

    uint8_t fileHeader[kFileHeaderSize];
    if (!in.ReadExact(fileHeader, sizeof fileHeader)) return Fail(Status::ReadError);
    if (fileHeader[0] != 'B' || fileHeader[1] != 'M') return Fail(Status::Invalid);
    const uint32_t pixelOffset = Le32(fileHeader + 10);

    uint8_t header[kLargestKnownHeader] = {};
    if (!in.ReadExact(header, 4)) return Fail(Status::ReadError);
    const uint32_t headerSize = Le32(header);
    if (headerSize != kCoreHeaderSize && headerSize < kInfoHeaderSize) return Fail(Status::Invalid);
    if (kFileHeaderSize + uint64_t{headerSize} > in.Size()) return Fail(Status::ReadError);
    const uint32_t kept = std::min(headerSize, kLargestKnownHeader);
    if (!in.ReadExact(header + 4, kept - 4)) return Fail(Status::ReadError);
    in.Seek(kFileHeaderSize + uint64_t{headerSize});

    Picture pic;
    int64_t height;
    uint32_t colorsUsed = 0;
    uint32_t imageSize = 0;
    int planes;
    if (headerSize == kCoreHeaderSize) {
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
        imageSize = Le32(header + 20);
        colorsUsed = Le32(header + 32);
    }
    if (planes != 1 || !ValidBits(pic.bitCount) || !ValidCompression(pic.compression, pic.bitCount))
        return Fail(Status::Invalid);
    pic.topDown = height < 0;
    const bool runLength =
        pic.compression == kCompressionRle8 || pic.compression == kCompressionRle4;
    if (pic.width <= 0 || height == 0 || (pic.topDown && runLength)) return Fail(Status::Invalid);
    const int64_t rows = height < 0 ? -height : height;

    if (pic.compression == kCompressionBitFields) {
        uint8_t masks[12];
        if (headerSize >= kHeaderWithMasksSize) {
            std::memcpy(masks, header + kInfoHeaderSize, sizeof masks);
        } else if (!in.ReadExact(masks, sizeof masks)) {
            return Fail(Status::ReadError);
        }
        for (int i = 0; i < 3; ++i) pic.masks[i] = Le32(masks + 4 * i);
    } else if (pic.bitCount == 16) {
        pic.masks[0] = 0x7C00, pic.masks[1] = 0x03E0, pic.masks[2] = 0x001F;
    } else if (pic.bitCount == 32) {
        pic.masks[0] = 0xFF0000, pic.masks[1] = 0xFF00, pic.masks[2] = 0xFF;
    }

    uint32_t colors = colorsUsed;
    if (colors == 0 && pic.bitCount <= 8) colors = 1u << pic.bitCount;
    colors = std::min<uint32_t>(colors, 256);
    const size_t entrySize = headerSize == kCoreHeaderSize ? 3 : 4;
    uint8_t table[256 * 4];
    if (!in.ReadExact(table, colors * entrySize)) return Fail(Status::ReadError);
    std::fill_n(pic.palette, 256, kMissingPixel);
    for (uint32_t i = 0; i < colors; ++i) {
        const uint8_t* e = table + i * entrySize;
        pic.palette[i] = Rgb(e[2], e[1], e[0]);
    }

    if (pic.width > kMaxSide || rows > kMaxSide || int64_t{pic.width} * rows > kMaxPixels)
        return Fail(Status::OsError, ENOMEM);
    pic.height = static_cast<int32_t>(rows);
    pic.rowLength = (uint64_t(pic.width) * uint64_t(pic.bitCount) + 31) / 32 * 4;
    const uint64_t pixelCount = uint64_t(pic.width) * uint64_t(rows);

    // Only what the picture can use is read: the image-size field (or a whole
    // array when it is 0), never more than the rows need; for run-length data
    // never more than a generous encoding of every pixel.
    uint64_t wanted = imageSize != 0 ? imageSize : pic.rowLength * uint64_t(rows);
    if (runLength) {
        wanted = std::min<uint64_t>(wanted, 4 * pixelCount + 2 * uint64_t(rows) + 2);
    } else {
        wanted = std::min<uint64_t>(wanted, pic.rowLength * uint64_t(rows));
    }
    in.Seek(pixelOffset);
    std::span<const uint8_t> data = in.ReadUpTo(wanted);

    // Huge pages save most of the page faults where the data writes at least
    // half of the picture; they then hold at most twice what is written.
    // Otherwise 4 KiB pages: only the pages written are held.
    if (pages == Pages::Fitting) {
        const bool dense = runLength ? RunLengthPixels(pic, data) * 2 >= pixelCount
                                     : data.size() * 2 >= pic.rowLength * uint64_t(rows);
        pages = dense ? Pages::Huge : Pages::Small;
    }
    Result result;
    result.image.pixels = AllocatePixels(pixelCount, pages);
    if (!result.image.pixels) return Fail(Status::OsError, ENOMEM);
    result.image.width = pic.width;
    result.image.height = pic.height;
    if (headerSize > kInfoHeaderSize)
        result.image.headerExtra.assign(header + kInfoHeaderSize, header + kept);
    if (runLength) {
        DecodeRunLength(pic, data, result.image.pixels.get());
    } else {
        DecodeRows(pic, data, result.image.pixels.get());
    }
    result.status = Status::Ok;
    return result;
}

Result Decode(std::span<const uint8_t> file, Pages pages) {
    MemorySource source(file);
    return Decode(source, pages);
}

namespace {

class FileSource final : public ByteSource {
public:
    FileSource(int fd, uint64_t size) : fd_(fd), size_(size) {}
    uint64_t Size() const override { return size_; }
    bool Failed() const override { return failed_; }

    std::span<const uint8_t> Read(uint64_t offset, size_t length) override {
        if (offset >= size_) return {};
        length = static_cast<size_t>(std::min<uint64_t>(length, size_ - offset));
        if (length > capacity_) {
            buffer_.reset(new (std::nothrow) uint8_t[length]);
            capacity_ = buffer_ ? length : 0;
            if (!buffer_) {
                failed_ = true;
                return {};
            }
        }
        size_t got = 0;
        while (got < length) {
            ssize_t n = pread(fd_, buffer_.get() + got, length - got, off_t(offset + got));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) failed_ = true;
            if (n <= 0) break;  // the file shrank meanwhile, or failed
            got += size_t(n);
        }
        return {buffer_.get(), got};
    }

private:
    int fd_;
    uint64_t size_;
    std::unique_ptr<uint8_t[]> buffer_;
    size_t capacity_ = 0;
    bool failed_ = false;
};

// The error to report for something that is not a regular file.
int NotRegularError(mode_t mode) {
    if (S_ISDIR(mode)) return EISDIR;
    if (S_ISFIFO(mode) || S_ISSOCK(mode)) return ESPIPE;
    return ENODEV;
}

}  // namespace

Result LoadFile(const std::string& path) {
    // Looked at before opening, so that opening never blocks or touches a
    // device; checked again on the open descriptor against a swap meanwhile.
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return Fail(Status::OpenError, errno);
    if (!S_ISREG(st.st_mode)) return Fail(Status::OpenError, NotRegularError(st.st_mode));
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return Fail(Status::OpenError, errno);
    Result result;
    if (fstat(fd, &st) != 0) {
        result = Fail(Status::OpenError, errno);
    } else if (!S_ISREG(st.st_mode)) {
        result = Fail(Status::OpenError, NotRegularError(st.st_mode));
    } else {
        FileSource source(fd, uint64_t(st.st_size));
        result = Decode(source);
        if (source.Failed() && result.status != Status::Empty) result = Fail(Status::ReadError);
    }
    close(fd);
    return result;
}

}  // namespace bmp
