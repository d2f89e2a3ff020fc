// SPDX-License-Identifier: MIT
// Bitmaps loaded and painted, and the canvas's ellipses, lines, fills and draws.
#include "platform/Graphics.h"

#include "platform/LoadPicture.h"
#include "platform/Surface.h"

// Canvas operations ask Target() for the surface on each call and pass it the current pen or
// brush, while Draw hands that surface to the graphic, which copies its own pixels onto it.
void TBitmap::LoadFromFile(const std::string& fileName) {
    if (std::optional<bmp::Image> image = LoadPicture(fileName)) image_ = std::move(*image);
}

void TBitmap::PaintTo(TSurface& surface, int32_t x, int32_t y) const {
    surface.Copy(x, y, image_.width, image_.height, image_.pixels.get());
}

void TCanvas::Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    Target().Ellipse(Pen, Brush, Rect(left, top, right, bottom));
}

void TCanvas::FillRect(const TRect& rect) { Target().FillRect(Brush, rect); }

void TCanvas::MoveTo(int32_t x, int32_t y) {
    // The result is dropped, but the call throws when no surface can be had, and the pen position
    // then stays unchanged.
    Target();
    penPos_ = {x, y};
}

void TCanvas::LineTo(int32_t x, int32_t y) {
    Target().Line(Pen, penPos_, {x, y});
    penPos_ = {x, y};
}

void TCanvas::Draw(int32_t x, int32_t y, const TGraphic* graphic) {
    if (graphic == nullptr || graphic->Empty()) return;
    graphic->PaintTo(Target(), x, y);
}
