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

// The 32 x 32, 16-colour icon.
std::vector<uint8_t> IconBitmap();

}  // namespace art
