// SPDX-License-Identifier: MIT
// The held-back fill, written whole or around what covers it.
#include "platform/HeldFill.h"

#include <algorithm>

// Keeps at most one pending fill, which Write or WriteAround turns into pixels once, since both
// clear held_ first. Fill excludes Right and Bottom and writes nothing for an empty or inverted
// rectangle.
void THeldFill::Fill(const TPixelStore& store, const TRect& r) const {
    for (int32_t y = r.Top; y < r.Bottom; ++y)
        std::fill_n(store.Row(y) + r.Left, r.Right - r.Left, word_);
}

void THeldFill::Write(const TPixelStore& store) {
    if (!held_) return;
    held_ = false;
    Fill(store, rect_);
}

void THeldFill::WriteAround(const TPixelStore& store, const TRect& covered) {
    if (!held_) return;
    held_ = false;
    const TRect& f = rect_;
    const int32_t midTop = std::max(f.Top, covered.Top),
                  midBottom = std::min(f.Bottom, covered.Bottom);
    if (midTop >= midBottom || f.Right <= covered.Left || f.Left >= covered.Right) {
        Fill(store, f);
        return;
    }
    // With a fill of 0,0 to 10,10 and a cover of 4,2 to 20,6, this writes rows 0-1, then rows 6-9,
    // then columns 0-3 between them; the right strip, from 20 to 10, writes nothing.
    Fill(store, {f.Left, f.Top, f.Right, midTop});
    Fill(store, {f.Left, midBottom, f.Right, f.Bottom});
    Fill(store, {f.Left, midTop, std::min(f.Right, covered.Left), midBottom});
    Fill(store, {std::max(f.Left, covered.Right), midTop, f.Right, midBottom});
}
