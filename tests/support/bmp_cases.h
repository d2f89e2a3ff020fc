// SPDX-License-Identifier: MIT
// The reader's table of cases: tiny files built in code, each with what
// decoding it must give. The tests check them; the fuzzer starts from them.
#pragma once

#include "bmp/BmpReader.h"
#include "support/bmp_builder.h"

#include <cerrno>
#include <vector>

namespace bmp_cases {

using bmp::Status;

// A probe's colour for a pixel the file's data does not reach: the pixel must
// be bmp::kMissingPixel, where any other probe wants an opaque 0xFFRRGGBB.
inline constexpr uint32_t kMissing = 0x1000000;

// Coordinates count from the top left of the decoded picture, whichever way the file stores its
// rows: Core24 writes its bottom row first, yet its blue pixel is probed at y 1.
struct Probe {
    int x, y;
    uint32_t rgb;  // 0xRRGGBB, or kMissing
};

// The table fills these fields by position, so a new one belongs at the end, with a default. Cases
// that must fail leave the size at 0 and the probes empty.
struct Case {
    const char* name;
    std::vector<uint8_t> file;
    Status status;
    int width = 0, height = 0;
    std::vector<Probe> probes = {};
    int osError = 0;
};

// Four colours for the small indexed pictures.
inline BmpBytes& Palette4(BmpBytes& b) {
    // Arguments run red, green, blue, so index 1 is red. Index 0 is a dark grey, which can be told
    // from a black that came from elsewhere.
    return b.Bgr0(10, 10, 10).Bgr0(255, 0, 0).Bgr0(0, 255, 0).Bgr0(0, 0, 255);
}

inline std::vector<uint8_t> Core24() {
    BmpBytes b;
    // Pixels start at 26: 14 bytes of file header and 12 of core header, with no colour table.
    // Each row is 2 * 3 = 6 bytes, padded to 8.
    b.FileHeader(26).CoreHeader(2, 2, 24);
    b.Bgr(0, 0, 255).Bgr(255, 255, 255).Zeros(2);  // bottom row: blue, white
    b.Bgr(255, 0, 0).Bgr(0, 255, 0).Zeros(2);      // top row: red, green
    return b.bytes;
}

// A height of -2 leaves the pixel bytes as they are and only marks them top-down, which flips the
// picture. Many failing cases patch or cut this file by byte offset, so its 54-byte header layout
// must stay.
inline std::vector<uint8_t> Info24(uint32_t imageSize = 0, int32_t height = 2) {
    BmpBytes b;
    b.FileHeader(54).InfoHeader(2, height, 24, 0, imageSize);
    b.Bgr(0, 0, 255).Bgr(255, 255, 255).Zeros(2);
    b.Bgr(255, 0, 0).Bgr(0, 255, 0).Zeros(2);
    return b.bytes;
}

// Wide enough for the reader's four-pixels-at-a-time paths, and their tails.
inline std::vector<uint8_t> Wide(uint16_t bits) {
    const int w = 13, h = 2;
    BmpBytes b;
    // Rows are rounded up to whole 32-bit words: at 24 bits, (312 + 31) / 32 * 4 = 40 for 39 bytes
    // of pixels, so one zero follows; at 32 bits, 52 is exact and none does.
    const uint32_t row = uint32_t((w * bits + 31) / 32 * 4);
    b.FileHeader(54).InfoHeader(w, h, bits);
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) {
            b.Bgr(uint8_t(x * 10), uint8_t(y * 50), uint8_t(200 - x));
            // A fourth byte that is neither 0 nor 255 shows up if the reader lets it into the
            // result, which must be opaque.
            if (bits == 32) b.U8(0x5A);
        }
        b.Zeros(row - uint32_t(w * bits / 8));
    }
    return b.bytes;
}

// Repeats the size and colour formula of Wide, so the two must change together. The last pixel, x
// 12 and y 1, is 120, 50, 188, or 0x7832BC.
inline std::vector<Probe> WideProbes() {
    std::vector<Probe> probes;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 13; ++x)
            probes.push_back(
                {x, y, uint32_t(x * 10) << 16 | uint32_t(y * 50) << 8 | uint32_t(200 - x)});
    return probes;
}

inline std::vector<uint8_t> Indexed1() {
    BmpBytes b;
    b.FileHeader(62).InfoHeader(3, 2, 1);
    b.Bgr0(0, 0, 0).Bgr0(255, 255, 0);
    b.Raw({0b10100000, 0, 0, 0});  // bottom: 1 0 1
    b.Raw({0b01000000, 0, 0, 0});  // top:    0 1 0
    return b.bytes;
}

inline std::vector<uint8_t> Indexed4() {
    BmpBytes b;
    b.FileHeader(54 + 64).InfoHeader(3, 1, 4);
    // A 4-bit table has 16 entries when no count is given, so twelve empty ones follow the four
    // colours and the pixels start at 54 + 64.
    Palette4(b).Zeros(size_t{12} * 4);
    // The high half of each byte comes first, giving 1, 2, 3; the last half byte lies beyond the
    // width.
    b.Raw({0x12, 0x30, 0, 0});
    return b.bytes;
}

inline std::vector<uint8_t> Indexed8PastTable() {
    BmpBytes b;
    b.FileHeader(54 + 8).InfoHeader(2, 1, 8, 0, 0, 2);
    b.Bgr0(1, 2, 3).Bgr0(4, 5, 6);
    b.Raw({1, 5, 0, 0});  // index 5 is past the two-entry table
    return b.bytes;
}

inline std::vector<uint8_t> Bits16Default() {
    BmpBytes b;
    b.FileHeader(54).InfoHeader(2, 1, 16);
    // Channels scale to 0..255 with rounding: 16 * 255 / 31 is 131.6, so the probe wants blue 132,
    // 0x84.
    b.U16(0x7C00).U16(0x0010);  // 5-5-5: full red; blue 16 of 31
    return b.bytes;
}

inline std::vector<uint8_t> Bits16Fields565() {
    BmpBytes b;
    b.FileHeader(66).InfoHeader(2, 1, 16, 3);
    b.U32(0xF800).U32(0x07E0).U32(0x001F);
    // 1 * 255 / 63 rounds to 4. Taken as 5-5-5, 0x0020 would be green 1 of 31 and give 8, so this
    // pixel also shows that the masks were read.
    b.U16(0x07E0).U16(0x0020);  // full green; green 1 of 63
    return b.bytes;
}

inline std::vector<uint8_t> Bits32Plain() {
    BmpBytes b;
    b.FileHeader(54).InfoHeader(1, 1, 32);
    b.Raw({0x30, 0x20, 0x10, 0x99});  // the fourth byte is not used
    return b.bytes;
}

inline std::vector<uint8_t> Bits32Fields10() {
    BmpBytes b;
    b.FileHeader(66).InfoHeader(1, 1, 32, 3);
    b.U32(0x3FF00000).U32(0x000FFC00).U32(0x000003FF);
    // Red 512 of 1023 scales to 127.6 and must come out as 128, 0x80; green is full and blue is
    // zero.
    b.U32(512u << 20 | 1023u << 10 | 0u);
    return b.bytes;
}

inline std::vector<uint8_t> Bits32FieldsInV4Header() {
    BmpBytes b;
    b.FileHeader(14 + 108).InfoHeader(1, 1, 32, 3, 0, 0, 108);
    b.U32(0x000000FF).U32(0x0000FF00).U32(0x00FF0000).U32(0).Zeros(108 - 56);
    // The low byte 0x11 is red here, giving 0x112233; the usual order, blue lowest, would give
    // 0x332211.
    b.U32(0x00332211);  // masks say: red in the low byte
    return b.bytes;
}

inline std::vector<uint8_t> Rle8() {
    BmpBytes b;
    // 18 is the length of the run data below: 2 + 6 + 2 + 4 + 2 + 2. Keep it in step with the
    // codes.
    b.FileHeader(54 + 16).InfoHeader(4, 2, 8, 1, 18, 4);
    Palette4(b);
    b.Raw({2, 1});              // bottom row: two red
    // Three one-byte indexes make an odd length, so a padding 0 follows; without it the next code
    // would be read one byte off.
    b.Raw({0, 3, 2, 3, 2, 0});  // literal green, blue, green (the last one drops off)
    b.Raw({0, 0});              // end of line
    // Skipped pixels are not painted: x 0 on the top row stays missing, as does x 2 after the blue
    // run.
    b.Raw({0, 2, 1, 0});        // move one right
    b.Raw({1, 3});              // one blue
    b.Raw({0, 1});              // end of picture
    return b.bytes;
}

inline std::vector<uint8_t> Rle4() {
    BmpBytes b;
    b.FileHeader(54 + 16).InfoHeader(8, 1, 4, 2, 8, 4);
    Palette4(b);
    b.Raw({5, 0x12});           // 1 2 1 2 1
    b.Raw({0, 3, 0x31, 0x20});  // literal 3 1 2
    b.Raw({0, 1});
    return b.bytes;
}

inline std::vector<uint8_t> Cut(std::vector<uint8_t> file, size_t size) {
    file.resize(size);
    return file;
}

inline std::vector<uint8_t> Patch16(std::vector<uint8_t> file, size_t at, uint16_t v) {
    file[at] = uint8_t(v), file[at + 1] = uint8_t(v >> 8);
    return file;
}

inline std::vector<uint8_t> Patch32(std::vector<uint8_t> file, size_t at, uint32_t v) {
    // The low byte goes first. 5000 is 0x1388, so the case that patches offset 10 writes 0x88,
    // 0x13, 0, 0 over the pixel offset.
    for (int i = 0; i < 4; ++i) file[at + i] = uint8_t(v >> (8 * i));
    return file;
}

// Holds no pixel data at all. Missing pixels alone still give Status::Ok, so the failure these
// cases expect has to come from the size fields.
inline std::vector<uint8_t> WithSize(int32_t w, int32_t h) {
    BmpBytes b;
    b.FileHeader(54).InfoHeader(w, h, 24);
    return b.bytes;
}

// Pictures of the largest size whose files hold only a few pixels: what the
// data does not reach must cost no memory (see the load test).
inline constexpr int kBig = 8192;

inline std::vector<uint8_t> BigCutShort24(bool topDown) {
    BmpBytes b;
    b.FileHeader(54).InfoHeader(kBig, topDown ? -kBig : kBig, 24);
    b.Bgr(255, 0, 0).Bgr(0, 255, 0).U8(7);  // two pixels and a third's first byte
    return b.bytes;
}

inline std::vector<uint8_t> BigIndexed8() {
    BmpBytes b;
    b.FileHeader(54 + 8).InfoHeader(kBig, kBig, 8, 0, 0, 2);
    b.Bgr0(1, 2, 3).Bgr0(4, 5, 6);
    b.Raw({1, 0, 9});  // index 9 is past the table
    return b.bytes;
}

inline std::vector<uint8_t> BigFields16() {
    BmpBytes b;
    b.FileHeader(66).InfoHeader(kBig, -kBig, 16, 3);
    b.U32(0xF800).U32(0x07E0).U32(0x001F);
    b.U16(0x001F).U16(0xF800);  // full blue, full red
    return b.bytes;
}

// Runs at the foot, a jump far up and right, one more run, and no end mark.
inline std::vector<uint8_t> BigRle8() {
    BmpBytes b;
    b.FileHeader(54 + 16).InfoHeader(kBig, kBig, 8, 1, 0, 4);
    Palette4(b);
    b.Raw({3, 1});            // three red on the bottom row
    // Goes from x 3, y 8191 to x 203, y 7936, which is kBig - 256. A move paints nothing, so that
    // pixel is probed as missing.
    b.Raw({0, 2, 200, 255});  // move 200 right and 255 up
    b.Raw({0, 0});            // end of line
    // The end of line went to x 0, y 7935; 255 up from there is y 7680, or kBig - 512, where the
    // blue run lands.
    b.Raw({0, 2, 0, 255});    // 255 up again
    b.Raw({2, 3});            // two blue
    return b.bytes;
}

// Pixels the data does not reach leave the status Ok, while a file that ends inside its header,
// masks or colour table is a ReadError. Unacceptable field values give Invalid, and sizes beyond
// the limits give OsError with ENOMEM.
inline std::vector<Case> Cases() {
    const std::vector<Probe> four = {
        {0, 0, 0xFF0000}, {1, 0, 0x00FF00}, {0, 1, 0x0000FF}, {1, 1, 0xFFFFFF}};
    BmpBytes manyColours;
    // The header claims 1000 colours, but the file holds the 256 that 8 bits can index; reading
    // 1000 entries would run past its end. Index 200 must give red 200, 0xC8.
    manyColours.FileHeader(54 + 1024).InfoHeader(1, 1, 8, 0, 0, 1000);
    for (int i = 0; i < 256; ++i) manyColours.Bgr0(uint8_t(i), 0, 0);
    manyColours.Raw({200, 0, 0, 0});
    BmpBytes v5;
    // Of the 124 header bytes InfoHeader writes the first 40, and the zeros fill the other 84. The
    // last zero pads the 3-byte row to 4.
    v5.FileHeader(14 + 124)
        .InfoHeader(1, 1, 24, 0, 0, 0, 124)
        .Zeros(124 - 40)
        .Bgr(1, 2, 3)
        .Zeros(1);

    return {
        {"core header, 24 bits", Core24(), Status::Ok, 2, 2, four},
        {"information header, 24 bits", Info24(), Status::Ok, 2, 2, four},
        {"image size given", Info24(16), Status::Ok, 2, 2, four},
        {"top-down",
         Info24(0, -2),
         Status::Ok,
         2,
         2,
         {{0, 0, 0x0000FF}, {1, 0, 0xFFFFFF}, {0, 1, 0xFF0000}, {1, 1, 0x00FF00}}},
        {"24 bits, 13 wide", Wide(24), Status::Ok, 13, 2, WideProbes()},
        {"32 bits, 13 wide", Wide(32), Status::Ok, 13, 2, WideProbes()},
        {"1 bit",
         Indexed1(),
         Status::Ok,
         3,
         2,
         {{0, 0, 0}, {1, 0, 0xFFFF00}, {2, 0, 0}, {0, 1, 0xFFFF00}, {1, 1, 0}, {2, 1, 0xFFFF00}}},
        {"4 bits",
         Indexed4(),
         Status::Ok,
         3,
         1,
         {{0, 0, 0xFF0000}, {1, 0, 0x00FF00}, {2, 0, 0x0000FF}}},
        {"8 bits, index past the table",
         Indexed8PastTable(),
         Status::Ok,
         2,
         1,
         {{0, 0, 0x040506}, {1, 0, kMissing}}},
        {"colours-used above 256", manyColours.bytes, Status::Ok, 1, 1, {{0, 0, 0xC80000}}},
        {"16 bits, 5-5-5", Bits16Default(), Status::Ok, 2, 1, {{0, 0, 0xFF0000}, {1, 0, 0x000084}}},
        {"16 bits, bit fields 5-6-5",
         Bits16Fields565(),
         Status::Ok,
         2,
         1,
         {{0, 0, 0x00FF00}, {1, 0, 0x000400}}},
        {"32 bits", Bits32Plain(), Status::Ok, 1, 1, {{0, 0, 0x102030}}},
        {"32 bits, 10-bit fields", Bits32Fields10(), Status::Ok, 1, 1, {{0, 0, 0x80FF00}}},
        {"32 bits, fields inside a version 4 header",
         Bits32FieldsInV4Header(),
         Status::Ok,
         1,
         1,
         {{0, 0, 0x112233}}},
        {"run-length 8",
         Rle8(),
         Status::Ok,
         4,
         2,
         {{0, 0, kMissing},
          {1, 0, 0x0000FF},
          {2, 0, kMissing},
          {0, 1, 0xFF0000},
          {1, 1, 0xFF0000},
          {2, 1, 0x00FF00},
          {3, 1, 0x0000FF}}},
        {"run-length 4",
         Rle4(),
         Status::Ok,
         8,
         1,
         {{0, 0, 0xFF0000},
          {1, 0, 0x00FF00},
          {4, 0, 0xFF0000},
          {5, 0, 0x0000FF},
          {6, 0, 0xFF0000},
          {7, 0, 0x00FF00}}},
        {"version 5 header", v5.bytes, Status::Ok, 1, 1, {{0, 0, 0x010203}}},
        {"pixel array cut short",
         Cut(Info24(), 54 + 8),
         Status::Ok,
         2,
         2,
         {{0, 1, 0x0000FF}, {1, 1, 0xFFFFFF}, {0, 0, kMissing}, {1, 0, kMissing}}},
        {"pixel array cut inside a pixel",
         Cut(Info24(), 54 + 5),
         Status::Ok,
         2,
         2,
         {{0, 1, 0x0000FF}, {1, 1, kMissing}}},
        {"pixel offset past the end",
         Patch32(Info24(), 10, 5000),
         Status::Ok,
         2,
         2,
         {{0, 0, kMissing}, {1, 1, kMissing}}},
        {"8192 x 8192 held in 7 bytes, bottom-up",
         BigCutShort24(false),
         Status::Ok,
         kBig,
         kBig,
         {{0, kBig - 1, 0xFF0000},
          {1, kBig - 1, 0x00FF00},
          {2, kBig - 1, kMissing},
          {kBig - 1, kBig - 1, kMissing},
          {0, kBig - 2, kMissing},
          {0, 0, kMissing}}},
        {"8192 x 8192 held in 7 bytes, top-down",
         BigCutShort24(true),
         Status::Ok,
         kBig,
         kBig,
         {{0, 0, 0xFF0000},
          {1, 0, 0x00FF00},
          {2, 0, kMissing},
          {0, 1, kMissing},
          {0, kBig - 1, kMissing}}},
        {"8192 x 8192, 8 bits, cut short, index past the table",
         BigIndexed8(),
         Status::Ok,
         kBig,
         kBig,
         {{0, kBig - 1, 0x040506},
          {1, kBig - 1, 0x010203},
          {2, kBig - 1, kMissing},
          {3, kBig - 1, kMissing},
          {0, 0, kMissing}}},
        {"8192 x 8192, 16-bit fields, top-down, cut short",
         BigFields16(),
         Status::Ok,
         kBig,
         kBig,
         {{0, 0, 0x0000FF}, {1, 0, 0xFF0000}, {2, 0, kMissing}, {0, kBig - 1, kMissing}}},
        {"8192 x 8192, run-length 8 with jumps, no end",
         BigRle8(),
         Status::Ok,
         kBig,
         kBig,
         {{0, kBig - 1, 0xFF0000},
          {2, kBig - 1, 0xFF0000},
          {3, kBig - 1, kMissing},
          {203, kBig - 256, kMissing},
          {0, kBig - 512, 0x0000FF},
          {1, kBig - 512, 0x0000FF},
          {2, kBig - 512, kMissing},
          {0, 0, kMissing}}},

        {"length 0", {}, Status::Empty},
        {"1 byte", {'B'}, Status::ReadError},
        {"13 bytes", Cut(Info24(), 13), Status::ReadError},
        {"ends inside the header", Cut(Info24(), 40), Status::ReadError},
        {"colour masks cut short", Cut(Bits16Fields565(), 60), Status::ReadError},
        {"colour table cut short", Cut(Indexed4(), 54 + 20), Status::ReadError},
        {"not BM", Patch16(Info24(), 0, 'X' | 'M' << 8), Status::Invalid},
        {"planes 2", Patch16(Info24(), 26, 2), Status::Invalid},
        {"header size 20", Patch32(Info24(), 14, 20), Status::Invalid},
        {"2 bits per pixel", Patch16(Info24(), 28, 2), Status::Invalid},
        {"JPEG compression", Patch32(Info24(), 30, 4), Status::Invalid},
        {"run-length with 24 bits", Patch32(Info24(), 30, 1), Status::Invalid},
        {"run-length top-down", Patch32(Rle8(), 22, uint32_t(-2)), Status::Invalid},
        {"width 0", WithSize(0, 1), Status::Invalid},
        {"height 0", WithSize(1, 0), Status::Invalid},
        {"wider than the largest side",
         WithSize(bmp::kMaxSide + 1, 1),
         Status::OsError,
         0,
         0,
         {},
         ENOMEM},
        {"more pixels than the largest picture",
         WithSize(9000, -9000),
         Status::OsError,
         0,
         0,
         {},
         ENOMEM},
    };
}

}  // namespace bmp_cases
