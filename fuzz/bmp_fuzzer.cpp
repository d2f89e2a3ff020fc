// SPDX-License-Identifier: MIT
// Any bytes as a BMP file: the reader must give a status and a picture of
// the size it claims, never crash, hang, leak or touch memory out of bounds.
#include "BmpReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bmp::Result r = bmp::Decode({data, size});
    if (r.status == bmp::Status::Ok) {
        if (!r.image.pixels || r.image.width <= 0 || r.image.height <= 0) std::abort();
        // The last pixel exists: the sanitizers check the allocation's size.
        volatile uint32_t last = r.image.pixels[size_t(r.image.width) * size_t(r.image.height) - 1];
        (void)last;
    }
    return 0;
}
