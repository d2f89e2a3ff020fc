// SPDX-License-Identifier: MIT
// Windows bitmap (BMP) reader: plain C++, no window system, so that it can be
// fuzzed and benchmarked on its own. The platform's LoadPicture turns its
// statuses into the platform's exceptions.
#pragma once

#include "bmp/Sources.h"
#include "bmp/Storage.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace bmp {

// The largest picture a load accepts. Decoded pixels take 4 bytes each, so a
// load allocates at most 256 MiB for the picture, and reads the file's pixel
// bytes through a buffer of at most kChunkBytes; of the picture's storage,
// only what the file's data reaches is ever written and so held.
inline constexpr int32_t kMaxSide = 16384;
inline constexpr int64_t kMaxPixels = int64_t{1} << 26;

// Pixels that the file's data does not reach (a cut-short pixel array,
// run-length jumps and early ends, colour indices past the table) are this
// word, which is drawn as black: the all-zero word, so that a picture's
// storage, which starts all zero, need never be written where the data does
// not reach, and its untouched pages cost no memory. Every other pixel is
// opaque, 0xFFRRGGBB.
inline constexpr uint32_t kMissingPixel = 0;
// AllocatePixels (Storage.h) gives storage all zero.
static_assert(kMissingPixel == 0, "storage starts as all-zero words");

enum class Status {
    Ok,         // a picture
    Empty,      // a file of length 0: no picture, no error
    OpenError,  // the file cannot be opened; osError holds errno
    ReadError,  // the file ends inside its headers, masks or colour table
    Invalid,    // not a bitmap, or a kind we refuse
    OsError,    // the picture cannot be made; osError holds errno
};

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

    static Result Failure(Status status, int osError = 0) {
        Result r;
        r.status = status;
        r.osError = osError;
        return r;
    }
};

// Decodes one BMP file held by the source. `pages` is for the benchmark,
// which compares decoders with the same page size on every side.
Result Decode(ByteSource& source, Pages pages = Pages::Fitting);
Result Decode(std::span<const uint8_t> file, Pages pages = Pages::Fitting);

// Opens the named file (relative names against the current directory) and
// decodes it. Anything but a regular file is refused with OpenError, so a
// FIFO never blocks and a device is never read. Only the bytes the picture
// needs are read, a bounded piece at a time (never mapped, so a file cut
// short while it is read gives a picture cut short, not a fault).
Result LoadFile(const std::string& path);

}  // namespace bmp
