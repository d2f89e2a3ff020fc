// SPDX-License-Identifier: MIT
// Zeroed pixel storage: heap blocks for small pictures, mappings for large.
#include "bmp/Storage.h"

#include <cstdint>
#include <cstdlib>

#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#define VELTRANO_HEAP_ONLY 1  // the sanitizer watches heap blocks only
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELTRANO_HEAP_ONLY 1
#endif
#endif

namespace bmp {

void PixelsDeleter::operator()(uint32_t* pixels) const {
    if (mappedBytes != 0) {
        munmap(pixels, mappedBytes);
    } else {
        std::free(pixels);
    }
}

Pixels AllocatePixels(size_t count, Pages pages) {
    if (count > SIZE_MAX / sizeof(uint32_t)) return Pixels();
#ifndef VELTRANO_HEAP_ONLY
    constexpr size_t kOwnMapping = size_t{128} << 10;
    constexpr size_t kHugePage = size_t{2} << 20;
    const size_t bytes = count * sizeof(uint32_t);
    if (bytes >= kOwnMapping) {
        // Anonymous memory reads as zero until written. Huge pages only where
        // asked for and at least one fits; otherwise they are ruled out, also
        // against a system that would give them unasked or gather the written
        // pages into them later.
        const bool huge = pages == Pages::Huge && bytes >= kHugePage;
        const size_t mapped = huge ? (bytes + kHugePage - 1) / kHugePage * kHugePage : bytes;
        void* p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) return Pixels();
        madvise(p, mapped, huge ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
        return Pixels(static_cast<uint32_t*>(p), PixelsDeleter{mapped});
    }
#else
    (void)pages;
#endif
    // calloc, not a fill: large blocks come zeroed from the system unwritten.
    return Pixels(static_cast<uint32_t*>(std::calloc(count, sizeof(uint32_t))));
}

}  // namespace bmp
