// SPDX-License-Identifier: MIT
// Ellipses and wide lines rasterised by QPainter onto masks, read back as
// spans.
#include "platform/toolkit/Rasteriser.h"

#include <QImage>
#include <QPainter>
#include <QPen>

#include <algorithm>

namespace rasteriser {

namespace {

// A round pen: a width below 1 draws 1 wide.
QPen RoundPen(int32_t width) {
    return QPen(Qt::black, std::max(1, width), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// The part of the clip within `margin` of the box from (x0, y0) to (x1, y1),
// ends included.
struct Area {
    int64_t left, top, right, bottom;
    bool Empty() const { return left >= right || top >= bottom; }
};

Area Around(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t margin, const TRect& clip) {
    return {std::max<int64_t>(std::min(x0, x1) - margin, clip.Left),
            std::max<int64_t>(std::min(y0, y1) - margin, clip.Top),
            std::min<int64_t>(std::max(x0, x1) + margin + 1, clip.Right),
            std::min<int64_t>(std::max(y0, y1) + margin + 1, clip.Bottom)};
}

// A mask holding the area, cleared, and an aliased painter on it. `fromOrigin`:
// the mask begins at the surface's corner, in the surface's coordinates;
// else at the area's.
struct Mask {
    Mask(const Area& a, bool fromOrigin)
        : area(a),
          origin(fromOrigin ? Area{0, 0, a.right, a.bottom} : a),
          image(int(origin.right - origin.left), int(origin.bottom - origin.top),
                QImage::Format_Alpha8) {
        image.fill(0);
    }
    template <class Draw>
    void Paint(Draw draw) {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, false);
        draw(p);
    }
    // The pixels painted in the area, as spans of rows in increasing order.
    TSpans Spans() const {
        TSpans spans;
        if (image.isNull()) return spans;
        const int left = int(area.left - origin.left), right = int(area.right - origin.left);
        for (int y = int(area.top - origin.top); y < int(area.bottom - origin.top); ++y) {
            const uchar* row = image.constScanLine(y);
            for (int x = left; x < right;) {
                if (row[x] == 0) {
                    ++x;
                    continue;
                }
                int end = x;
                while (end < right && row[end] != 0) ++end;
                spans.push_back({int32_t(origin.top + y), int32_t(origin.left + x),
                                 int32_t(origin.left + end)});
                x = end;
            }
        }
        return spans;
    }
    Area area, origin;
    QImage image;
};

}  // namespace

TToolkit::EllipseSpans Ellipse(const TRect& b, int32_t penWidth, const TRect& clip) {
    const Area area =
        Around(b.Left, b.Top, b.Right, b.Bottom, int64_t(std::max(1, penWidth)) / 2 + 2, clip);
    if (area.Empty()) return {};
    // Through the centres of the pixels from Left to Right - 1, so that the
    // right and bottom edges stay outside, as on the old platform.
    const QRectF through(b.Left + 0.5, b.Top + 0.5, double(b.Right) - b.Left - 1.0,
                         double(b.Bottom) - b.Top - 1.0);
    // A painter fills the inside and then strokes the outline over it, each
    // on its own: so are the two masks. They begin at the surface's corner,
    // for a stroke computed from other coordinates may round otherwise.
    Mask inside(area, true), outline(area, true);
    inside.Paint([&](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawEllipse(through);
    });
    outline.Paint([&](QPainter& p) {
        p.setPen(RoundPen(penWidth));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(through);
    });
    return {inside.Spans(), outline.Spans()};
}

TSpans Line(TPoint from, TPoint to, int32_t penWidth, const TRect& clip) {
    const Area area = Around(from.X, from.Y, to.X, to.Y, penWidth / 2 + 2, clip);
    if (area.Empty()) return {};
    Mask mask(area, false);
    mask.Paint([&](QPainter& p) {
        p.translate(-double(area.left), -double(area.top));
        p.setPen(RoundPen(penWidth));
        p.drawLine(QPointF(from.X + 0.5, from.Y + 0.5), QPointF(to.X + 0.5, to.Y + 0.5));
    });
    return mask.Spans();
}

}  // namespace rasteriser
