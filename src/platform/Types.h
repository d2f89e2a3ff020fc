// SPDX-License-Identifier: MIT
// Plain values of drawing: colours, points, rectangles, spans, pen and brush.
#pragma once

#include <cstdint>

// 0x00BBGGRR: red in the lowest byte.
using TColor = int32_t;

struct TPoint {
    int32_t X = 0;
    int32_t Y = 0;
    bool operator==(const TPoint&) const = default;
};

// Right and bottom are exclusive.
struct TRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    bool operator==(const TRect&) const = default;
};

// Pixels x0 to x1 - 1 of row y: a piece of a shape's rows.
struct TSpan {
    int32_t y, x0, x1;
};

inline TRect Rect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return TRect{left, top, right, bottom};
}

enum TPenStyle { psSolid };
enum TPenMode { pmCopy };
enum TBrushStyle { bsSolid };
inline constexpr int32_t cmSrcCopy = 0x00CC0020;

struct TPen {
    TColor Color = 0;
    int32_t Width = 1;
    TPenStyle Style = psSolid;  // kept for the program's code: lines are always solid
    TPenMode Mode = pmCopy;     // kept for the program's code: lines always copy
};

struct TBrush {
    TColor Color = 0xFFFFFF;
    TBrushStyle Style = bsSolid;  // kept for the program's code: fills are always solid
};
