// SPDX-License-Identifier: MIT
// Pixel storage of decoded pictures: zeroed memory, and its page size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace bmp {

// Pixel storage, always all zero to start with. Small pictures come from the
// general heap; larger ones are mapped memory of their own, whose pages the
// system provides only once they are written, so a picture that its file
// fills only in part costs only the part written.
struct PixelsDeleter {
    size_t mappedBytes = 0;  // 0: from the heap
    void operator()(uint32_t* pixels) const;
};
using Pixels = std::unique_ptr<uint32_t[], PixelsDeleter>;

// The page size of mapped pixel storage. A huge page (2 MiB) costs one page
// fault where 4 KiB pages cost 512, but writing one pixel of it commits all
// of it, which a sparsely written picture cannot afford.
enum class Pages {
    Fitting,  // what loading uses: huge pages only where the data writes at least half
    Small,    // 4 KiB pages
    Huge,     // huge pages where the system has them (else 4 KiB pages)
};

inline constexpr size_t kHugePageBytes = size_t{2} << 20;

// Room for `count` pixels, all kMissingPixel; null when there is none.
// Fitting is for Decode, which learns what it writes as it goes: 4 KiB pages
// to start with, in mapped storage laid out on huge-page boundaries, so that
// UseHugePages can switch its parts before they are first written.
Pixels AllocatePixels(size_t count, Pages pages = Pages::Small);

// Whether UseHugePages can act on this storage (mapped, not from the heap).
bool CanSwitchPages(const Pixels& pixels);

// Asks for huge pages in the whole huge-page regions of [from, to) of mapped
// storage that nothing has been written to yet (a page written before keeps
// its size). Does nothing for heap storage.
void UseHugePages(const Pixels& pixels, uint32_t* from, uint32_t* to);

}  // namespace bmp
