// SPDX-License-Identifier: MIT
// Zeroed pixel storage: heap blocks for small pictures, mappings for large.
#include "bmp/Storage.h"

#include <algorithm>
#include <cstddef>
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

#ifndef VELTRANO_HEAP_ONLY
namespace {

// An anonymous mapping of `bytes` starting on a huge-page boundary: mapped
// with room to spare, and the spare cut off on either side.
void* MapAligned(size_t bytes) {
    const size_t spare = kHugePageBytes;
    if (bytes > SIZE_MAX - spare) return MAP_FAILED;
    void* p =
        mmap(nullptr, bytes + spare, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return p;
    auto* start = static_cast<uint8_t*>(p);
    const size_t lead = (spare - reinterpret_cast<uintptr_t>(p) % spare) % spare;
    if (lead != 0) munmap(start, lead);
    munmap(start + lead + bytes, spare - lead);
    return start + lead;
}

}  // namespace
#endif

Pixels AllocatePixels(size_t count, Pages pages) {
    if (count > SIZE_MAX / sizeof(uint32_t)) return Pixels();
#ifndef VELTRANO_HEAP_ONLY
    constexpr size_t kOwnMapping = size_t{128} << 10;
    const size_t bytes = count * sizeof(uint32_t);
    if (bytes >= kOwnMapping) {
        // Anonymous memory reads as zero until written. Huge pages only where
        // asked for and at least one fits; otherwise they are ruled out, also
        // against a system that would give them unasked or gather the written
        // pages into them later.
        const bool aligned = pages != Pages::Small && bytes >= kHugePageBytes;
        const size_t mapped =
            aligned ? (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes : bytes;
        void* p = aligned ? MapAligned(mapped)
                          : mmap(nullptr, mapped, PROT_READ | PROT_WRITE,
                                 MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) return Pixels();
        madvise(p, mapped, aligned && pages == Pages::Huge ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
        return Pixels(static_cast<uint32_t*>(p), PixelsDeleter{mapped});
    }
#else
    (void)pages;
#endif
    // calloc, not a fill: large blocks come zeroed from the system unwritten.
    return Pixels(static_cast<uint32_t*>(std::calloc(count, sizeof(uint32_t))));
}

bool CanSwitchPages(const Pixels& pixels) {
    const size_t mapped = pixels.get_deleter().mappedBytes;
    return pixels && mapped != 0 && mapped % kHugePageBytes == 0 &&
           reinterpret_cast<uintptr_t>(pixels.get()) % kHugePageBytes == 0;
}

void UseHugePages(const Pixels& pixels, uint32_t* from, uint32_t* to) {
    if (!CanSwitchPages(pixels)) return;
    // In bytes from the storage's start, which lies on a region's boundary.
    auto* base = reinterpret_cast<uint8_t*>(pixels.get());
    const size_t mapped = pixels.get_deleter().mappedBytes;
    auto offset = [&](uint32_t* p) {
        const ptrdiff_t d = reinterpret_cast<uint8_t*>(p) - base;
        return std::min(size_t(std::max<ptrdiff_t>(d, 0)), mapped);
    };
    const size_t a = (offset(from) + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
    const size_t b = offset(to) / kHugePageBytes * kHugePageBytes;
    if (a < b) madvise(base + a, b - a, MADV_HUGEPAGE);
}

}  // namespace bmp
