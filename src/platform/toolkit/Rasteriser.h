// SPDX-License-Identifier: MIT
// Shapes turned into spans by the toolkit's aliased painter, on a mask of
// the shape's place alone: the pixel grid of the old device context.
#pragma once

#include "platform/Toolkit.h"

namespace rasteriser {

TToolkit::EllipseSpans Ellipse(const TRect& bounds, int32_t penWidth, const TRect& clip);
TSpans Line(TPoint from, TPoint to, int32_t penWidth, const TRect& clip);

}  // namespace rasteriser
