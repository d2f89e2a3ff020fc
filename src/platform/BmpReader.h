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
// for the file's pixel bytes.
inline constexpr int32_t kMaxSide = 16384;
inline constexpr int64_t kMaxPixels = int64_t{1} << 26;

// Pixels that the file's data does not reach (a cut-short pixel array,
// run-length jumps and early ends, colour indices past the table) get this
// colour: opaque black, as 0xAARRGGBB.
inline constexpr uint32_t kMissingPixel = 0xFF000000u;

enum class Status {
    Ok,         // a picture
    Empty,      // a file of length 0: no picture, no error
    OpenError,  // the file cannot be opened; osError holds errno
    ReadError,  // the file ends inside its headers, masks or colour table
    Invalid,    // not a bitmap, or a kind we refuse
    OsError,    // the picture cannot be made; osError holds errno
};

// Large pictures live in memory of their own, taken in huge pages where the
// system has them: fewer page faults than the general heap.
struct PixelsDeleter {
    size_t mappedBytes = 0;  // 0: from the heap
    void operator()(uint32_t* pixels) const;
};
using Pixels = std::unique_ptr<uint32_t[], PixelsDeleter>;
// Uninitialised room for `count` pixels; null when there is none.
Pixels AllocatePixels(size_t count);

struct Image {
    int32_t width = 0;
    int32_t height = 0;  // always positive; rows are stored top row first
    Pixels pixels;  // width * height, 0xFFRRGGBB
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

// Decodes one BMP file held by the source.
Result Decode(ByteSource& source);
Result Decode(std::span<const uint8_t> file);

// Opens the named file (relative names against the current directory) and
// decodes it. Anything but a regular file is refused with OpenError, so a
// FIFO never blocks and a device is never read. Only the bytes the picture
// needs are read.
Result LoadFile(const std::string& path);

}  // namespace bmp
