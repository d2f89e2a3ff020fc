// SPDX-License-Identifier: MIT
// The program's own pictures: the six wheel frames and the icon, as BMP files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace art {

inline constexpr int kFrameSize = 100;
inline constexpr int kIconSize = 32;

struct Frame {
    std::string fileName;  // "K0.bmp" ... "K75.bmp"
    int degrees;
};
std::vector<Frame> Frames();

// A 100 x 100, 24-bit uncompressed wheel on the window colour, turned
// clockwise by `degrees`.
std::vector<uint8_t> WheelBitmap(int degrees);

// The 32 x 32, 16-colour icon, as a BMP file.
std::vector<uint8_t> IconBitmap();

// The icon at `size` x `size`, 0xAARRGGBB with a transparent background.
std::vector<uint32_t> IconPixels(int size);

// The icon as SVG.
std::string IconSvg();

}  // namespace art
