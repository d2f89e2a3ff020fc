// Any bytes as a BMP file: the reader must give a status, never crash, hang,
// leak or read out of bounds.
#include "BmpReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bmp::Result r = bmp::Decode({data, size});
    if (r.status == bmp::Status::Ok) {
        // Every pixel is defined: touching them all lets the sanitizers see.
        volatile uint32_t sum = 0;
        for (int64_t i = 0, n = int64_t(r.image.width) * r.image.height; i < n; ++i)
            sum = sum + r.image.pixels[size_t(i)];
    }
    return 0;
}
