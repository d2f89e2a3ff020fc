// SPDX-License-Identifier: MIT
// Pictures and the canvas that draws them with a pen and a brush.
#pragma once

#include "bmp/BmpReader.h"
#include "platform/Types.h"

#include <cstdint>
#include <string>

class TSurface;

class TGraphic {
public:
    virtual ~TGraphic() = default;
    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
    virtual bool Empty() const = 0;

protected:
    friend class TCanvas;
    virtual void PaintTo(TSurface& surface, int32_t x, int32_t y) const = 0;
};

class TBitmap final : public TGraphic {
public:
    TBitmap() = default;
    int32_t Width() const override { return image_.width; }
    int32_t Height() const override { return image_.height; }
    bool Empty() const override { return !image_.pixels; }

    // Replaces the picture with the named file's, or throws EFOpenError,
    // EReadError, EInvalidGraphic or EOSError and leaves it as it was. A file
    // of length 0 leaves the bitmap as it is, without error.
    void LoadFromFile(const std::string& fileName);

    // Rows top first, 0xFFRRGGBB, and bmp::kMissingPixel (0, drawn black)
    // where the file's data does not reach; null when empty.
    const uint32_t* Pixels() const { return image_.pixels.get(); }
    const std::vector<uint8_t>& HeaderExtra() const { return image_.headerExtra; }

protected:
    void PaintTo(TSurface& surface, int32_t x, int32_t y) const override;

private:
    bmp::Image image_;
};

// Drawing operations on a surface, with a pen and a brush that keep their
// settings from call to call. Coordinates are pixels of the surface; what
// falls outside is cut off without error.
class TCanvas {
public:
    virtual ~TCanvas() = default;

    TPen Pen;
    TBrush Brush;
    int32_t CopyMode = cmSrcCopy;  // kept for the program's code: pictures always copy

    // The ellipse inscribed in the rectangle: outline in the pen, inside in
    // the brush. The pen position is left alone.
    void Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void FillRect(const TRect& rect);
    void MoveTo(int32_t x, int32_t y);
    void LineTo(int32_t x, int32_t y);
    // The whole picture at its own size, opaque; nothing for an empty or
    // absent picture.
    void Draw(int32_t x, int32_t y, const TGraphic* graphic);
    TPoint PenPos() const { return penPos_; }

protected:
    // The surface to draw on; throws when none can be had.
    virtual TSurface& Target() = 0;

private:
    TPoint penPos_;
};
