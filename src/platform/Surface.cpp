// SPDX-License-Identifier: MIT
// The client area's pixels: fills, copies, ellipses and lines (rasterised
// by the toolkit, filled here), and the changes they make.
#include "platform/Surface.h"

#include "platform/Toolkit.h"

#include <algorithm>
#include <vector>

namespace {

// The colour as a pixel word, 0xFFRRGGBB.
uint32_t Word(TColor c) {
    return 0xFF000000u | uint32_t(c & 0xFF) << 16 | uint32_t(c & 0xFF00) | uint32_t(c >> 16 & 0xFF);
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
    Adopt(TPixelStore::Make(std::max(width, 0), std::max(height, 0), Word(background_), nullptr));
}

void TSurface::Adopt(std::unique_ptr<TPixelStore> store) {
    store_ = std::move(store);
    words_ = store_->Words();
    stride_ = size_t(store_->Width());
}

void TSurface::Settle() const { held_.Write(*store_); }

// A new store of that size holding what it shares with the present one, the
// rest in the background colour; null when no memory for it can be had.
std::unique_ptr<TPixelStore> TSurface::Remade(int32_t width, int32_t height) const {
    Settle();
    std::unique_ptr<TPixelStore> next =
        TPixelStore::Make(width, height, Word(background_), lender_);
    if (next) next->CopyShared(*store_);
    return next;
}

void TSurface::SetLender(Lender lender) {
    lender_ = std::move(lender);
    // Where no lent memory can be had, the pixels stay in their own.
    if (std::unique_ptr<TPixelStore> next = Remade(Width(), Height())) Adopt(std::move(next));
}

const TSurface::Memory* TSurface::LentMemory() const { return store_->Lent(); }

void TSurface::GatherChanges(std::function<void(const TRect& box)> onBox) {
    gathering_ = true;
    onBox_ = std::move(onBox);
}

TSurface::~TSurface() = default;

int32_t TSurface::Width() const { return store_->Width(); }
int32_t TSurface::Height() const { return store_->Height(); }

TColor TSurface::Pixel(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= Width() || y >= Height()) return -1;
    Settle();
    const uint32_t p = Row(y)[x];
    return TColor((p >> 16 & 0xFF) | (p & 0xFF00) | (p & 0xFF) << 16);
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
    if (gathering_) {
        const TRect box = changes_.Add(r);
        if (onBox_) onBox_(box);
    }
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
    const TToolkit::EllipseSpans spans = Toolkit().Ellipse(b, pen.Width, Clip());
    // The outline over the inside, as a painter strokes after filling.
    FillSpans(spans.inside, Word(brush.Color));
    FillSpans(spans.outline, Word(pen.Color));
    Changed(Grow(b, pen.Width / 2 + 1));
}

void TSurface::FillSpans(const std::vector<TSpan>& spans, uint32_t word) {
    for (const TSpan& span : spans) std::fill_n(Row(span.y) + span.x0, span.x1 - span.x0, word);
}

void TSurface::FillRect(const TBrush& brush, const TRect& rect) {
    const TRect r{std::max(rect.Left, 0), std::max(rect.Top, 0), std::min(rect.Right, Width()),
                  std::min(rect.Bottom, Height())};
    if (r.Right <= r.Left || r.Bottom <= r.Top) return;
    Settle();
    // Held back: a picture copied next over part of it (a wipe, then the
    // next frame) leaves only the rest to fill.
    held_.Hold(r, Word(brush.Color));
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
        lineSpans_ = Toolkit().Line(from, to, pen.Width, Clip());
        lastLine_ = key;
    }
    const uint32_t colour = Word(pen.Color);
    auto write = [&](const TRect& limit) {
        TRect done = kNothing;
        for (const TSpan& span : lineSpans_) {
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
        for (const TSpan& span : lineSpans_) {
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

void TSurface::Copy(int32_t x, int32_t y, int32_t width, int32_t height, const uint32_t* pixels) {
    if (width <= 0 || height <= 0 || pixels == nullptr) return;
    // Row by row, cut to the surface, every pixel made opaque: pixels a
    // picture's file never reached may come as 0 and show black.
    const int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
    const int64_t right = std::min<int64_t>(int64_t(x) + width, Width());
    const int64_t bottom = std::min<int64_t>(int64_t(y) + height, Height());
    if (left >= right || top >= bottom) return;
    const TRect covered{int32_t(left), int32_t(top), int32_t(right), int32_t(bottom)};
    // Only what the picture does not cover.
    held_.WriteAround(*store_, covered);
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
    std::unique_ptr<TPixelStore> next = Remade(width, height);
    if (!next) return false;
    Adopt(std::move(next));
    lastLine_.reset();
    return true;
}

void TSurface::Clear() {
    held_.Drop();
    store_->Fill(Word(background_));
    lastLine_.reset();
    Changed({0, 0, Width(), Height()});
}

const uint8_t* TSurface::Bits() const {
    Settle();
    return reinterpret_cast<const uint8_t*>(words_);
}
int32_t TSurface::BytesPerLine() const { return store_->BytesPerLine(); }
