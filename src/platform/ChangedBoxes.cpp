// SPDX-License-Identifier: MIT
// The merging of changed boxes.
#include "platform/ChangedBoxes.h"

#include <algorithm>

namespace {

int64_t Area(const TRect& r) { return int64_t(r.Right - r.Left) * (r.Bottom - r.Top); }

bool IsEmpty(const TRect& r) { return r.Right <= r.Left || r.Bottom <= r.Top; }

// The smallest rectangle holding both; an empty one adds nothing.
TRect United(const TRect& a, const TRect& b) {
    if (IsEmpty(a)) return b;
    if (IsEmpty(b)) return a;
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
            std::max(a.Bottom, b.Bottom)};
}

}  // namespace

TRect TChangedBoxes::Add(const TRect& r) {
    if (IsEmpty(r)) return r;
    for (TRect& box : boxes_) {
        const TRect both = United(box, r);
        if (Area(both) <= (Area(box) + Area(r)) * 3 / 2 + 1024) {
            box = both;
            return box;
        }
    }
    boxes_.push_back(r);
    return boxes_.back();
}
