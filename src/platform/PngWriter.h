// SPDX-License-Identifier: MIT
// Encodes pictures as PNG, compressed, with Qt's PNG writer.
#pragma once

#include <cstdint>
#include <vector>

namespace png {

// width x height pixels, rows top first, 0xAARRGGBB. With alpha false the
// file is RGB and the alpha bytes are not used. Returns the file's bytes, or
// nothing when the picture cannot be encoded (no memory for it).
std::vector<uint8_t> Encode(int32_t width, int32_t height, const uint32_t* pixels, bool alpha);

}  // namespace png
