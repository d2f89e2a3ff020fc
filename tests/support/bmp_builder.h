// SPDX-License-Identifier: MIT
// Tiny BMP files built in code, a field at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Every append returns the object, so a file is written as one chain in file order. Values go in
// as given, without checks against each other.
struct BmpBytes {
    std::vector<uint8_t> bytes;

    BmpBytes& U8(uint32_t v) {
        bytes.push_back(uint8_t(v));
        return *this;
    }
    // Low byte first: 0x1234 is stored as 34 12. U8 keeps only the low eight bits, so no mask is
    // needed.
    BmpBytes& U16(uint32_t v) { return U8(v).U8(v >> 8); }
    BmpBytes& U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
    BmpBytes& Raw(std::initializer_list<uint8_t> v) {
        bytes.insert(bytes.end(), v);
        return *this;
    }
    BmpBytes& Zeros(size_t n) {
        bytes.resize(bytes.size() + n);
        return *this;
    }

    // "BM", file size, reserved, offset of the pixel array.
    BmpBytes& FileHeader(uint32_t pixelOffset) {
        // The file size is written as 0, whatever follows.
        return Raw({'B', 'M'}).U32(0).U32(0).U32(pixelOffset);
    }
    BmpBytes& CoreHeader(uint16_t w, uint16_t h, uint16_t bits, uint16_t planes = 1) {
        // The leading 12 is the header's own size, by which a reader tells it from the 40-byte
        // one.
        return U32(12).U16(w).U16(h).U16(planes).U16(bits);
    }
    BmpBytes& InfoHeader(int32_t w, int32_t h, uint16_t bits, uint32_t compression = 0,
                         uint32_t imageSize = 0, uint32_t colorsUsed = 0, uint32_t size = 40,
                         uint16_t planes = 1) {
        // A negative height, which marks a top-down picture, is stored as two's complement: -2
        // becomes 0xFFFFFFFE.
        return U32(size)
            .U32(uint32_t(w))
            .U32(uint32_t(h))
            .U16(planes)
            .U16(bits)
            .U32(compression)
            .U32(imageSize)
            .U32(2835)
            .U32(2835)
            .U32(colorsUsed)
            .U32(0);
    }
    // A colour-table entry or a 24-bit pixel, stored blue first.
    BmpBytes& Bgr(uint8_t r, uint8_t g, uint8_t b) { return U8(b).U8(g).U8(r); }
    BmpBytes& Bgr0(uint8_t r, uint8_t g, uint8_t b) { return Bgr(r, g, b).U8(0); }

    size_t Size() const { return bytes.size(); }
    std::string Str() const { return std::string(bytes.begin(), bytes.end()); }
};

// A 24-bit picture of one colour (0x00BBGGRR), bottom-up.
inline std::vector<uint8_t> SolidBmp(int w, int h, uint32_t color) {
    BmpBytes b;
    // Rows are padded to a multiple of four bytes: width 5 needs 15 and takes 16, width 100 needs
    // exactly 300.
    const int row = (w * 3 + 3) / 4 * 4;
    // 14 bytes of file header plus 40 of info header; 24-bit pixels need no colour table between.
    b.FileHeader(54).InfoHeader(w, h, 24);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) b.Bgr(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
        b.Zeros(size_t(row - w * 3));
    }
    return b.bytes;
}
