// SPDX-License-Identifier: MIT
// The boxes a surface's changes since its last presentation fill. Changes
// close together share one box: the window system then copies one
// rectangle instead of a band for every piece.
#pragma once

#include "platform/Types.h"

#include <vector>

class TChangedBoxes {
public:
    // Takes the rectangle into the first box that grows by it to no more
    // than half as much again as both cover, and 1024 pixels, or else into
    // a box of its own; the box that took it. An empty rectangle changes
    // nothing and is given back.
    TRect Add(const TRect& rect);
    const std::vector<TRect>& Boxes() const { return boxes_; }
    bool Empty() const { return boxes_.empty(); }
    void Clear() { boxes_.clear(); }

private:
    std::vector<TRect> boxes_;
};
