// SPDX-License-Identifier: MIT
// Decoding a file's pixel array into the picture's storage, rows top first.
// Pixels the data does not reach are left as they are: the missing colour.
#pragma once

#include "bmp/Format.h"

#include <cstdint>
#include <span>

namespace bmp::format {

// Uncompressed and bit-field pixel arrays.
void DecodeRows(const Picture& pic, std::span<const uint8_t> data, uint32_t* pixels);
// Run-length pixel arrays (8 and 4 bits).
void DecodeRunLength(const Picture& pic, std::span<const uint8_t> data, uint32_t* pixels);
// How many pixels run-length data writes, for choosing the page size.
uint64_t RunLengthPixels(const Picture& pic, std::span<const uint8_t> data);

}  // namespace bmp::format
