// SPDX-License-Identifier: MIT
// A surface's pixel memory: rows of 0xFFRRGGBB words, in memory of its own
// or lent by whoever presents the surface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

// Pixel memory lent by whoever presents a surface, such as memory the
// display server reads without a copy: rows of width * 4 bytes. Given back
// (destroyed) when the pixels move to other memory or go.
class TLentMemory {
public:
    virtual ~TLentMemory() = default;
    virtual uint8_t* Bits() = 0;
};
using TLender = std::function<std::unique_ptr<TLentMemory>(int32_t width, int32_t height)>;

class TPixelStore {
public:
    // width x height pixels of the word `fill`, in memory the lender gives
    // where it gives some, else in the store's own; null when no memory for
    // them can be had.
    static std::unique_ptr<TPixelStore> Make(int32_t width, int32_t height, uint32_t fill,
                                             const TLender& lender);
    TPixelStore(const TPixelStore&) = delete;
    TPixelStore& operator=(const TPixelStore&) = delete;

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    uint32_t* Row(int32_t y) const { return words_ + size_t(y) * size_t(width_); }
    uint32_t* Words() const { return words_; }
    int32_t BytesPerLine() const { return width_ * 4; }
    const TLentMemory* Lent() const { return lent_.get(); }
    void Fill(uint32_t word);
    // What this store and `from` share, copied from it.
    void CopyShared(const TPixelStore& from);

private:
    TPixelStore() = default;
    std::unique_ptr<TLentMemory> lent_;  // null: the store's own memory
    std::unique_ptr<uint32_t[]> own_;
    uint32_t* words_ = nullptr;
    int32_t width_ = 0, height_ = 0;
};
