// SPDX-License-Identifier: MIT
// Decoding a file's pixel array into the picture's storage, rows top first,
// straight from the source kChunkBytes at a time: the array is never held
// whole. Pixels the data does not reach are left as they are: the missing
// colour.
#pragma once

#include "bmp/Format.h"
#include "bmp/Sources.h"
#include "bmp/Storage.h"

#include <cstdint>

namespace bmp::format {

// Uncompressed and bit-field pixel arrays: `length` bytes at `offset` of the
// source at most.
void DecodeRows(const Picture& pic, ByteSource& source, uint64_t offset, uint64_t length,
                uint32_t* pixels);
// Run-length pixel arrays (8 and 4 bits). With `fitPages`, the storage (laid
// out for huge pages by AllocatePixels(..., Pages::Fitting)) takes huge pages
// where the data turns out to write densely.
void DecodeRunLength(const Picture& pic, ByteSource& source, uint64_t offset, uint64_t length,
                     const Pixels& storage, bool fitPages);

}  // namespace bmp::format
