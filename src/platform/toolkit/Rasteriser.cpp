// SPDX-License-Identifier: MIT
// Ellipses and wide lines rasterised by QPainter onto masks, read back as
// spans.
#include "platform/toolkit/Rasteriser.h"

#include <QImage>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <initializer_list>

namespace rasteriser {

namespace {

// The marks of an ellipse's inside and outline.
constexpr int kInside = 1, kOutline = 255;

// A round pen, of the mark given: a width below 1 draws 1 wide.
QPen RoundPen(int32_t width, int mark) {
    return QPen(QColor(0, 0, mark), std::max(1, width), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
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

// A mask holding the area, cleared, and an aliased painter on it: of
// 8-bit marks, or else of 32-bit pixels of which the lowest byte is the
// mark, as the surface's own were. `fromOrigin`: the mask begins at the
// surface's corner, in the surface's coordinates; else at the area's.
struct Mask {
    Mask(const Area& a, bool fromOrigin, QImage::Format format)
        : area(a),
          origin(fromOrigin ? Area{0, 0, a.right, a.bottom} : a),
          image(int(origin.right - origin.left), int(origin.bottom - origin.top), format) {
        image.fill(Qt::transparent);
    }
    uint32_t Mark(const uchar* row, int x) const {
        if (image.format() == QImage::Format_Alpha8) return row[x];
        return reinterpret_cast<const uint32_t*>(row)[x] & 0xFF;
    }
    template <class Draw>
    void Paint(Draw draw) {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, false);
        draw(p);
    }
    // The pixels of each mark in the area, as spans of rows in increasing
    // order; mark 0 takes every pixel marked.
    struct Wanted {
        uint32_t mark;
        TSpans* spans;
    };
    void Spans(std::initializer_list<Wanted> wanted) const {
        if (image.isNull()) return;
        const int left = int(area.left - origin.left), right = int(area.right - origin.left);
        for (int y = int(area.top - origin.top); y < int(area.bottom - origin.top); ++y) {
            const uchar* row = image.constScanLine(y);
            for (int x = left; x < right;) {
                const uint32_t mark = Mark(row, x);
                const Wanted* w = nullptr;
                for (const Wanted& each : wanted)
                    if (mark != 0 && (each.mark == 0 || each.mark == mark)) w = &each;
                int end = x + 1;
                while (end < right && Mark(row, end) == mark) ++end;
                if (w != nullptr)
                    w->spans->push_back({int32_t(origin.top + y), int32_t(origin.left + x),
                                         int32_t(origin.left + end)});
                x = end;
            }
        }
    }
    TSpans Spans() const {
        TSpans spans;
        Spans({{0, &spans}});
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
    // Filled, then stroked over, as the surface's own painter drew it on
    // its pixels: the inside marked 1, the outline 255. The mask begins at
    // the surface's corner, for a stroke computed from other coordinates may
    // round otherwise.
    Mask mask(area, true, QImage::Format_RGB32);
    mask.Paint([&](QPainter& p) {
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.setPen(RoundPen(penWidth, kOutline));
        p.setBrush(QColor(0, 0, kInside));
        p.drawEllipse(through);
    });
    TToolkit::EllipseSpans spans;
    mask.Spans({{kInside, &spans.inside}, {kOutline, &spans.outline}});
    return spans;
}

TSpans Line(TPoint from, TPoint to, int32_t penWidth, const TRect& clip) {
    const Area area = Around(from.X, from.Y, to.X, to.Y, penWidth / 2 + 2, clip);
    if (area.Empty()) return {};
    Mask mask(area, false, QImage::Format_Alpha8);
    mask.Paint([&](QPainter& p) {
        p.translate(-double(area.left), -double(area.top));
        p.setPen(RoundPen(penWidth, 0));
        p.drawLine(QPointF(from.X + 0.5, from.Y + 0.5), QPointF(to.X + 0.5, to.Y + 0.5));
    });
    return mask.Spans();
}

}  // namespace rasteriser
