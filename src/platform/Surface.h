// SPDX-License-Identifier: MIT
// The in-memory image of a window's client area. Drawing changes it and
// gathers the changed boxes, which the window presents.
#pragma once

#include "platform/ChangedBoxes.h"
#include "platform/HeldFill.h"
#include "platform/PixelStore.h"
#include "platform/Types.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TSurface {
public:
    TSurface(int32_t width, int32_t height, TColor background);
    ~TSurface();
    TSurface(const TSurface&) = delete;
    TSurface& operator=(const TSurface&) = delete;

    int32_t Width() const;
    int32_t Height() const;
    TColor Pixel(int32_t x, int32_t y) const;  // -1 outside
    TColor Background() const { return background_; }
    void SetBackground(TColor color) { background_ = color; }

    void Ellipse(const TPen& pen, const TBrush& brush, const TRect& bounds);
    void FillRect(const TBrush& brush, const TRect& rect);
    void Line(const TPen& pen, TPoint from, TPoint to);
    // Copies width x height pixels (0xRRGGBB words, rows top first), opaque:
    // the top byte is not read.
    void Copy(int32_t x, int32_t y, int32_t width, int32_t height, const uint32_t* pixels);

    // New size: what both sizes share stays, what is new shows the
    // background, what was cut off is gone. Where no memory can be had for
    // the new size, the surface keeps its pixels at the size it has and
    // returns false; drawing stays cut to that size, and the next resize
    // asks again.
    bool Resize(int32_t width, int32_t height);
    // Everything back to the background, as after an exposure.
    void Clear();

    // Rows top first, 0xFFRRGGBB, BytesPerLine apart: for presenting.
    // Whatever is read from them, also through lent memory, is read after
    // Settle (which Bits does itself).
    const uint8_t* Bits() const;
    // Writes what drawing still holds back: a fill is written once the next
    // step shows which of its pixels that step covers anyway.
    void Settle() const;
    int32_t BytesPerLine() const;

    // Pixel memory lent by whoever presents the surface (PixelStore.h).
    using Memory = TLentMemory;
    using Lender = TLender;
    // From now on the pixels live in memory the lender gives for each size;
    // where it gives none, in the surface's own. The pixels stay as they are.
    void SetLender(Lender lender);
    // The lent memory the pixels are in now, or null.
    const Memory* LentMemory() const;

    // Told of every changed rectangle, already cut to the surface.
    std::function<void(const TRect&)> OnChanged;
    // From now on the changes are gathered in Changes() for whoever presents
    // the surface, who clears them once presented; `onBox`, where set, is
    // told of the box that took each change.
    void GatherChanges(std::function<void(const TRect& box)> onBox);
    TChangedBoxes& Changes() { return changes_; }
    // For tests and benchmarks: how many pixels all the changed rectangles
    // so far covered.
    uint64_t ChangedPixels() const { return changedPixels_; }

private:
    void Changed(TRect rect);
    // Where a line drawn again may now differ from what it drew last time.
    void Touched(const TRect& rect);

    struct LineKey {
        TColor color;
        int32_t width;
        TPoint from, to;
        bool operator==(const LineKey&) const = default;
    };
    // Spans of pixels x0 to x1 - 1 of row y, in the colour's word.
    void FillSpans(const std::vector<TSpan>& spans, uint32_t word);
    TRect Clip() const { return {0, 0, Width(), Height()}; }
    std::optional<LineKey> lastLine_;
    std::vector<TSpan> lineSpans_;
    std::vector<TRect> touchedSinceLine_;
    std::vector<TRect> touchedScratch_;  // kept, so that no tick allocates
    bool touchedAll_ = false;
    std::unique_ptr<TPixelStore> Remade(int32_t width, int32_t height) const;
    void Adopt(std::unique_ptr<TPixelStore> store);
    uint32_t* Row(int32_t y) const { return words_ + size_t(y) * stride_; }
    // The fill not yet written, cut to the surface.
    mutable THeldFill held_;
    // The store's pixels, straight.
    uint32_t* words_ = nullptr;
    size_t stride_ = 0;  // in words
    Lender lender_;
    std::unique_ptr<TPixelStore> store_;
    TColor background_;
    uint64_t changedPixels_ = 0;
    bool gathering_ = false;
    TChangedBoxes changes_;
    std::function<void(const TRect&)> onBox_;
};
