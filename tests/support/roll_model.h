// SPDX-License-Identifier: MIT
// The rolling wheel's arithmetic as the tests expect it, written once: what
// a run has done after t ticks, and how many ticks a run lasts.
#pragma once

#include "platform/Types.h"

#include <algorithm>
#include <cstdint>

struct RollAfter {
    explicit RollAfter(int32_t t)
        : frameNo(t % 6 + 1),
          rollX(8 * t),
          rollY(2 * t),
          left(20 + rollX),
          top(202 - rollY),
          wipe(Rect(left - 8, top, left + 112, top + 100)) {}
    int32_t frameNo;  // the frame drawn last, 1 to 6
    int32_t rollX, rollY;
    int32_t left, top;  // where the frame drawn last stands
    TRect wipe;         // what the next tick fills
};

// Ticks a run lasts in a client area `width` wide: the first one at the
// latest stops it, else the first after which width < RollX + 125.
inline int32_t TicksToStop(int32_t width) { return std::max(1, (width - 125) / 8 + 1); }
