// SPDX-License-Identifier: MIT
// The client area's pixels: fills, copies, lines and the changed boxes.
#include "platform/Surface.h"

#include "platform/toolkit/QtText.h"

#include <QImage>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cstring>
#include <vector>

struct TSurface::Image {
    std::unique_ptr<Memory> lent;  // null: the image's own memory
    QImage pixels;
};

namespace {

// Aliased painting on the image: the pixel grid of the old device context.
struct Painter : QPainter {
    explicit Painter(QImage& image) : QPainter(&image) {
        setRenderHint(QPainter::Antialiasing, false);
        setCompositionMode(QPainter::CompositionMode_Source);
    }
};

// The colour as a pixel word of the image, 0xFFRRGGBB.
uint32_t Word(TColor c) {
    return 0xFF000000u | uint32_t(c & 0xFF) << 16 | uint32_t(c & 0xFF00) | uint32_t(c >> 16 & 0xFF);
}

QPen ToQPen(const TPen& pen) {
    QPen q(ToQColor(pen.Color), std::max(1, pen.Width), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    return q;
}

// An empty box that any rectangle included makes that rectangle.
constexpr TRect kNothing{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};

void Include(TRect& box, const TRect& r) {
    box = {std::min(box.Left, r.Left), std::min(box.Top, r.Top), std::max(box.Right, r.Right),
           std::max(box.Bottom, r.Bottom)};
}

TRect Grow(const TRect& r, int32_t by) {
    return {r.Left - by, r.Top - by, r.Right + by, r.Bottom + by};
}

}  // namespace

TSurface::TSurface(int32_t width, int32_t height, TColor background) : background_(background) {
    Adopt(MakeImage(std::max(width, 0), std::max(height, 0)));
}

void TSurface::Adopt(std::unique_ptr<Image> image) {
    image_ = std::move(image);
    words_ = reinterpret_cast<uint32_t*>(image_->pixels.bits());
    stride_ = size_t(image_->pixels.bytesPerLine()) / 4;
}

void TSurface::FillWords(const TRect& r, uint32_t word) const {
    for (int32_t y = r.Top; y < r.Bottom; ++y) std::fill_n(Row(y) + r.Left, r.Right - r.Left, word);
}

void TSurface::Settle() const {
    if (!pending_.active) return;
    pending_.active = false;
    FillWords(pending_.rect, pending_.word);
}

// A new image of that size in the background colour, in lent memory where
// the lender gives some; null when no memory for it can be had.
std::unique_ptr<TSurface::Image> TSurface::MakeImage(int32_t width, int32_t height) const {
    auto image = std::make_unique<Image>();
    if (lender_ && width > 0 && height > 0) image->lent = lender_(width, height);
    if (image->lent) {
        image->pixels =
            QImage(image->lent->Bits(), width, height, qsizetype(width) * 4, QImage::Format_RGB32);
    } else {
        image->pixels = QImage(width, height, QImage::Format_RGB32);
    }
    // A failed allocation leaves the image null.
    if (image->pixels.isNull() && width > 0 && height > 0) return nullptr;
    image->pixels.fill(Word(background_));
    return image;
}

// A new image of that size holding what it shares with the present one, or
// null.
std::unique_ptr<TSurface::Image> TSurface::Remade(int32_t width, int32_t height) const {
    Settle();
    std::unique_ptr<Image> next = MakeImage(width, height);
    if (!next) return nullptr;
    const int32_t rows = std::min(height, Height());
    const size_t bytes = size_t(std::min(width, Width())) * 4;
    for (int32_t y = 0; y < rows; ++y)
        std::memcpy(next->pixels.scanLine(y), image_->pixels.constScanLine(y), bytes);
    return next;
}

void TSurface::SetLender(Lender lender) {
    lender_ = std::move(lender);
    // Where no lent memory can be had, the pixels stay in their own.
    if (std::unique_ptr<Image> next = Remade(Width(), Height())) Adopt(std::move(next));
}

const TSurface::Memory* TSurface::LentMemory() const { return image_->lent.get(); }

TSurface::~TSurface() = default;

int32_t TSurface::Width() const { return image_->pixels.width(); }
int32_t TSurface::Height() const { return image_->pixels.height(); }

TColor TSurface::Pixel(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= Width() || y >= Height()) return -1;
    Settle();
    QRgb p = image_->pixels.pixel(x, y);
    return TColor(qRed(p) | qGreen(p) << 8 | qBlue(p) << 16);
}

void TSurface::Changed(TRect r) {
    r.Left = std::max(r.Left, 0);
    r.Top = std::max(r.Top, 0);
    r.Right = std::min(r.Right, Width());
    r.Bottom = std::min(r.Bottom, Height());
    if (r.Left >= r.Right || r.Top >= r.Bottom) return;
    changedPixels_ += uint64_t(r.Right - r.Left) * uint64_t(r.Bottom - r.Top);
    Touched(r);
    if (OnChanged) OnChanged(r);
}

void TSurface::Touched(const TRect& r) {
    if (touchedAll_) return;
    if (touchedSinceLine_.size() >= 64) {
        touchedAll_ = true;
        touchedSinceLine_.clear();
        return;
    }
    touchedSinceLine_.push_back(r);
}

void TSurface::Ellipse(const TPen& pen, const TBrush& brush, const TRect& b) {
    Settle();
    {
        Painter p(image_->pixels);
        p.setPen(ToQPen(pen));
        p.setBrush(ToQColor(brush.Color));
        // Through the centres of the pixels from Left to Right - 1, so that
        // the right and bottom edges stay outside, as on the old platform.
        p.drawEllipse(QRectF(b.Left + 0.5, b.Top + 0.5, double(b.Right) - b.Left - 1.0,
                             double(b.Bottom) - b.Top - 1.0));
    }
    Changed(Grow(b, pen.Width / 2 + 1));
}

void TSurface::FillRect(const TBrush& brush, const TRect& rect) {
    const TRect r{std::max(rect.Left, 0), std::max(rect.Top, 0), std::min(rect.Right, Width()),
                  std::min(rect.Bottom, Height())};
    if (r.Right <= r.Left || r.Bottom <= r.Top) return;
    Settle();
    // Held back: a picture copied next over part of it (a wipe, then the
    // next frame) leaves only the rest to fill.
    pending_ = {r, Word(brush.Color), true};
    Changed(r);
}

// A line is rasterised once into spans of pixels, which are then written.
// Drawn again with the same pen between the same ends, it can only change
// pixels that something else changed since it was last drawn, so only its
// spans inside those rectangles are written and reported.
void TSurface::Line(const TPen& pen, TPoint from, TPoint to) {
    const LineKey key{pen.Color, pen.Width, from, to};
    const bool again = lastLine_ == key && !touchedAll_;
    Settle();
    std::vector<TRect>& touched = touchedScratch_;
    touched.swap(touchedSinceLine_);
    if (!again) {
        lineSpans_ = Rasterise(pen, from, to);
        lastLine_ = key;
    }
    const uint32_t colour = Word(pen.Color);
    auto write = [&](const TRect& limit) {
        TRect done = kNothing;
        for (const Span& span : lineSpans_) {
            if (span.y < limit.Top || span.y >= limit.Bottom) continue;
            const int32_t x0 = std::max(span.x0, limit.Left), x1 = std::min(span.x1, limit.Right);
            if (x0 >= x1) continue;
            std::fill_n(Row(span.y) + x0, x1 - x0, colour);
            Include(done, {x0, span.y, x1, span.y + 1});
        }
        return done;
    };
    if (again) {
        for (const TRect& t : touched) Changed(write(t));
    } else {
        // Reported in short pieces along the line, not as its whole box.
        write({0, 0, Width(), Height()});
        TRect piece = kNothing;
        int32_t rows = 0;
        for (const Span& span : lineSpans_) {
            Include(piece, {span.x0, span.y, span.x1, span.y + 1});
            if (++rows == 8 || piece.Right - piece.Left >= 32) {
                Changed(piece);
                piece = kNothing;
                rows = 0;
            }
        }
        Changed(piece);
    }
    // What the line itself changed is no reason to draw it again.
    touchedSinceLine_.clear();
    touched.clear();
    touchedAll_ = false;
}

// The pixels the pen covers on the way from one end to the other, cut to the
// surface, as spans of rows in increasing order.
std::vector<TSurface::Span> TSurface::Rasterise(const TPen& pen, TPoint from, TPoint to) const {
    const int64_t margin = pen.Width / 2 + 2;
    const int64_t left = std::max<int64_t>(std::min(from.X, to.X) - margin, 0);
    const int64_t top = std::max<int64_t>(std::min(from.Y, to.Y) - margin, 0);
    const int64_t right = std::min<int64_t>(int64_t(std::max(from.X, to.X)) + margin + 1, Width());
    const int64_t bottom =
        std::min<int64_t>(int64_t(std::max(from.Y, to.Y)) + margin + 1, Height());
    std::vector<Span> spans;
    if (left >= right || top >= bottom) return spans;
    QImage mask(int(right - left), int(bottom - top), QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.translate(-double(left), -double(top));
        TPen solid = pen;
        solid.Color = 0;
        p.setPen(ToQPen(solid));
        p.drawLine(QPointF(from.X + 0.5, from.Y + 0.5), QPointF(to.X + 0.5, to.Y + 0.5));
    }
    for (int y = 0; y < mask.height(); ++y) {
        const uchar* row = mask.constScanLine(y);
        for (int x = 0; x < mask.width();) {
            if (row[x] == 0) {
                ++x;
                continue;
            }
            int end = x;
            while (end < mask.width() && row[end] != 0) ++end;
            spans.push_back({int32_t(top + y), int32_t(left + x), int32_t(left + end)});
            x = end;
        }
    }
    return spans;
}

void TSurface::Copy(int32_t x, int32_t y, int32_t width, int32_t height, const uint32_t* pixels) {
    if (width <= 0 || height <= 0 || pixels == nullptr) return;
    // Row by row, cut to the surface, every pixel made opaque: pixels a
    // picture's file never reached may come as 0 and show black.
    const int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
    const int64_t right = std::min<int64_t>(int64_t(x) + width, Width());
    const int64_t bottom = std::min<int64_t>(int64_t(y) + height, Height());
    if (left >= right || top >= bottom) return;
    const TRect covered{int32_t(left), int32_t(top), int32_t(right), int32_t(bottom)};
    if (pending_.active) {
        // Only what the picture does not cover: the bands above and below
        // it, and beside it on its rows.
        pending_.active = false;
        const TRect& f = pending_.rect;
        const int32_t midTop = std::max(f.Top, covered.Top),
                      midBottom = std::min(f.Bottom, covered.Bottom);
        if (midTop >= midBottom || f.Right <= covered.Left || f.Left >= covered.Right) {
            FillWords(f, pending_.word);
        } else {
            FillWords({f.Left, f.Top, f.Right, midTop}, pending_.word);
            FillWords({f.Left, midBottom, f.Right, f.Bottom}, pending_.word);
            FillWords({f.Left, midTop, std::min(f.Right, covered.Left), midBottom}, pending_.word);
            FillWords({std::max(f.Left, covered.Right), midTop, f.Right, midBottom}, pending_.word);
        }
    }
    for (int64_t row = top; row < bottom; ++row) {
        const uint32_t* from = pixels + (row - y) * int64_t(width) + (left - x);
        uint32_t* to = Row(int32_t(row)) + left;
        for (int64_t i = 0; i < right - left; ++i) to[i] = from[i] | 0xFF000000u;
    }
    Changed(covered);
}

bool TSurface::Resize(int32_t width, int32_t height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == Width() && height == Height()) return true;
    std::unique_ptr<Image> next = Remade(width, height);
    if (!next) return false;
    Adopt(std::move(next));
    lastLine_.reset();
    return true;
}

void TSurface::Clear() {
    pending_.active = false;
    image_->pixels.fill(Word(background_));
    lastLine_.reset();
    Changed({0, 0, Width(), Height()});
}

const uint8_t* TSurface::Bits() const {
    Settle();
    return reinterpret_cast<const uint8_t*>(words_);
}
int32_t TSurface::BytesPerLine() const { return int32_t(image_->pixels.bytesPerLine()); }
