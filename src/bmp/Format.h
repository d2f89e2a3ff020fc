// SPDX-License-Identifier: MIT
// The file format's fields and the decoder's picture description, shared
// by the decoding stages.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bmp::format {

inline constexpr size_t kFileHeaderSize = 14;
inline constexpr uint32_t kCoreHeaderSize = 12;
inline constexpr uint32_t kInfoHeaderSize = 40;
inline constexpr uint32_t kHeaderWithMasksSize = 52;  // version 2 and later
inline constexpr uint32_t kLargestKnownHeader = 124;  // version 5

inline constexpr uint32_t kCompressionNone = 0;
inline constexpr uint32_t kCompressionRle8 = 1;
inline constexpr uint32_t kCompressionRle4 = 2;
inline constexpr uint32_t kCompressionBitFields = 3;

inline uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t Le32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

inline constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) {
    return 0xFF000000u | r << 16 | g << 8 | b;
}

// What the headers say of a picture, as the pixel decoders need it.
struct Picture {
    int32_t width = 0;
    int32_t height = 0;
    bool topDown = false;
    int bitCount = 0;
    uint32_t compression = kCompressionNone;
    uint32_t masks[3] = {0, 0, 0};  // red, green, blue
    uint64_t rowLength = 0;
    uint32_t palette[256] = {};
    bool RunLength() const {
        return compression == kCompressionRle8 || compression == kCompressionRle4;
    }
};

}  // namespace bmp::format
