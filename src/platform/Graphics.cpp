// SPDX-License-Identifier: MIT
#include "platform/Graphics.h"

#include "platform/Exceptions.h"
#include "platform/Messages.h"
#include "platform/Surface.h"

// The one place where the reader's statuses become the platform's errors.
void TBitmap::LoadFromFile(const std::string& fileName) {
    bmp::Result r = bmp::LoadFile(fileName);
    switch (r.status) {
        case bmp::Status::Ok: image_ = std::move(r.image); return;
        case bmp::Status::Empty: return;
        case bmp::Status::OpenError: throw MakeFOpenError(fileName, r.osError);
        case bmp::Status::ReadError: throw EReadError(msg::kReadError);
        case bmp::Status::Invalid: throw EInvalidGraphic(msg::kInvalidImage);
        case bmp::Status::OsError: throw MakeOSError(r.osError);
    }
    throw EInvalidGraphic(msg::kInvalidImage);
}

void TBitmap::PaintTo(TSurface& surface, int32_t x, int32_t y) const {
    surface.Copy(x, y, image_.width, image_.height, image_.pixels.get());
}

void TCanvas::Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    Target().Ellipse(Pen, Brush, Rect(left, top, right, bottom));
}

void TCanvas::FillRect(const TRect& rect) { Target().FillRect(Brush, rect); }

void TCanvas::MoveTo(int32_t x, int32_t y) {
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
