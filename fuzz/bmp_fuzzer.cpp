// SPDX-License-Identifier: MIT
// Any bytes as a BMP file: the reader must give a status and a picture of
// the size it claims, never crash, hang, leak or touch memory out of bounds.
#include "bmp/BmpReader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bmp::Result r = bmp::Decode({data, size});
    if (r.status == bmp::Status::Ok) {
        if (!r.image.pixels || r.image.width <= 0 || r.image.height <= 0) std::abort();
        // The last pixel exists: the sanitizers check the allocation's size.
        const size_t count = size_t(r.image.width) * size_t(r.image.height);
        volatile uint32_t last = r.image.pixels[count - 1];
        (void)last;
        // Every pixel is opaque or missing, never what the storage held
        // before (the sanitizer fills fresh heap blocks with a pattern).
        for (size_t i = 0; i < std::min<size_t>(count, 4096); ++i) {
            uint32_t p = r.image.pixels[i];
            if (p >> 24 != 0xFF && p != bmp::kMissingPixel) std::abort();
        }
    }
    return 0;
}
