// SPDX-License-Identifier: MIT
// Windows bitmap (BMP) reader: plain C++, no window system, so that it can be
// fuzzed and benchmarked on its own. TBitmap turns its statuses into the
// platform's exceptions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace bmp {

// The largest picture a load accepts. Decoded pixels take 4 bytes each, so a
// load allocates at most 256 MiB for the picture, plus at most as much again
// for the file's pixel bytes; of the picture's storage, only what the file's
// data reaches is ever written and so held.
inline constexpr int32_t kMaxSide = 16384;
inline constexpr int64_t kMaxPixels = int64_t{1} << 26;

// Pixels that the file's data does not reach (a cut-short pixel array,
// run-length jumps and early ends, colour indices past the table) are this
// word, which is drawn as black: the all-zero word, so that a picture's
// storage, which starts all zero, need never be written where the data does
// not reach, and its untouched pages cost no memory. Every other pixel is
// opaque, 0xFFRRGGBB.
inline constexpr uint32_t kMissingPixel = 0;

enum class Status {
    Ok,         // a picture
    Empty,      // a file of length 0: no picture, no error
    OpenError,  // the file cannot be opened; osError holds errno
    ReadError,  // the file ends inside its headers, masks or colour table
    Invalid,    // not a bitmap, or a kind we refuse
    OsError,    // the picture cannot be made; osError holds errno
};

// Pixel storage, always all zero to start with. Small pictures come from the
// general heap; larger ones are mapped memory of their own, whose pages the
// system provides only once they are written, so a picture that its file
// fills only in part costs only the part written.
struct PixelsDeleter {
    size_t mappedBytes = 0;  // 0: from the heap
    void operator()(uint32_t* pixels) const;
};
using Pixels = std::unique_ptr<uint32_t[], PixelsDeleter>;

// The page size of mapped pixel storage. A huge page (2 MiB) costs one page
// fault where 4 KiB pages cost 512, but writing one pixel of it commits all
// of it, which a sparsely written picture cannot afford.
enum class Pages {
    Fitting,  // what loading uses: huge pages only where every pixel is written
    Small,    // 4 KiB pages
    Huge,     // huge pages where the system has them (else 4 KiB pages)
};

// Room for `count` pixels, all kMissingPixel; null when there is none.
// Fitting is for Decode, which knows what it will write; here it means Small.
Pixels AllocatePixels(size_t count, Pages pages = Pages::Small);

struct Image {
    int32_t width = 0;
    int32_t height = 0;  // always positive; rows are stored top row first
    Pixels pixels;       // width * height, 0xFFRRGGBB or kMissingPixel
    // Header fields beyond the first 40 bytes (colour space and the like),
    // kept with the picture; at most up to the 124-byte version 5 header.
    std::vector<uint8_t> headerExtra;
};

struct Result {
    Status status = Status::Invalid;
    int osError = 0;
    Image image;
};

// Where the reader takes its bytes from. Read returns at most length bytes
// at offset (fewer at the end of the data); the span stays valid until the
// next Read. A source that fails reports it through Failed().
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual uint64_t Size() const = 0;
    virtual std::span<const uint8_t> Read(uint64_t offset, size_t length) = 0;
    virtual bool Failed() const { return false; }
};

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::span<const uint8_t> data) : data_(data) {}
    uint64_t Size() const override { return data_.size(); }
    std::span<const uint8_t> Read(uint64_t offset, size_t length) override;

private:
    std::span<const uint8_t> data_;
};

// Decodes one BMP file held by the source. `pages` is for the benchmark,
// which compares decoders with the same page size on every side.
Result Decode(ByteSource& source, Pages pages = Pages::Fitting);
Result Decode(std::span<const uint8_t> file, Pages pages = Pages::Fitting);

// Opens the named file (relative names against the current directory) and
// decodes it. Anything but a regular file is refused with OpenError, so a
// FIFO never blocks and a device is never read. Only the bytes the picture
// needs are read.
Result LoadFile(const std::string& path);

}  // namespace bmp
