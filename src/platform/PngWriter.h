// SPDX-License-Identifier: MIT
// Writes pictures as PNG files: plain C++, no window system.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace png {

// width x height pixels, rows top first, 0xAARRGGBB. With alpha false the
// file is RGB and the alpha bytes are not used.
std::vector<uint8_t> Encode(int32_t width, int32_t height, const uint32_t* pixels, bool alpha);

// Writes to a scratch file beside `path` and renames it into place, so that
// a failure leaves nothing behind. Returns 0 or the errno of the failure.
int WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace png
