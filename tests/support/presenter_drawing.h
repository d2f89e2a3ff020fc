// SPDX-License-Identifier: MIT
// What the presenters' tests draw: something on the surface in every part
// that their boxes meet (a fill, a picture over part of it, a wide line).
#pragma once

#include "platform/Surface.h"

#include <cstdint>

inline void DrawForPresenting(TSurface& s) {
    s.FillRect({0x0000FF, bsSolid}, Rect(10, 10, 70, 50));
    uint32_t picture[30 * 20];
    for (int i = 0; i < 30 * 20; ++i) picture[i] = uint32_t(0x010203 * (i % 40));
    s.Copy(50, 40, 30, 20, picture);
    s.Line({43520, 2, psSolid, pmCopy}, {0, 95}, {119, 60});
}
