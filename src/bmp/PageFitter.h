// SPDX-License-Identifier: MIT
// The page size of run-length pictures' storage, chosen region by region as
// the data is decoded.
#pragma once

#include "bmp/Storage.h"

#include <cstdint>

namespace bmp::format {

// Huge pages for run-length data, chosen as it is decoded: the data writes
// the picture's rows bottom-up, from the storage's end to its start, so each
// huge-page region is first reached after those above it. A region takes
// huge pages if, when the data first writes into it, it has written at least
// half of the pixels from there to the end; so huge pages hold at most about
// twice what is written, and 4 KiB pages hold the rest. The first region
// reached takes huge pages in any case: where that is wasted, it is one.
class PageFitter {
public:
    // `on`: whether to choose at all (else the storage is left as it is).
    PageFitter(const Pixels& storage, bool on, uint64_t pixelCount)
        : storage_(storage),
          on_(on && CanSwitchPages(storage)),
          pixelCount_(pixelCount),
          decidedFrom_(pixelCount) {}

    // Before the first pixel is written at `offset`, with `written` so far.
    void Writing(uint64_t offset, uint64_t written) {
        if (!on_ || offset >= decidedFrom_) return;
        // The storage starts on a region's boundary.
        const uint64_t region = offset / kRegionPixels * kRegionPixels;
        if (first_ || written * 2 >= pixelCount_ - offset) {
            uint32_t* start = storage_.get() + region;
            UseHugePages(storage_, start, start + kRegionPixels);
        }
        first_ = false;
        decidedFrom_ = region;
    }

private:
    static constexpr uint64_t kRegionPixels = kHugePageBytes / sizeof(uint32_t);
    const Pixels& storage_;
    const bool on_;
    const uint64_t pixelCount_;
    uint64_t decidedFrom_;  // regions from this pixel to the end are decided
    bool first_ = true;
};

}  // namespace bmp::format
