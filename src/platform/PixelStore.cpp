// SPDX-License-Identifier: MIT
// A surface's pixel memory, its own or lent.
#include "platform/PixelStore.h"

#include <algorithm>
#include <cstring>
#include <new>

std::unique_ptr<TPixelStore> TPixelStore::Make(int32_t width, int32_t height, uint32_t fill,
                                               const TLender& lender) {
    std::unique_ptr<TPixelStore> store(new TPixelStore);
    if (width <= 0 || height <= 0) return store;  // no pixels: nothing to hold them
    // No row wider than one whose bits a 32-bit count holds.
    if (width > (INT32_MAX - 31) / 32) return nullptr;
    const size_t words = size_t(width) * size_t(height);
    if (words / size_t(width) != size_t(height) || words > SIZE_MAX / 4) return nullptr;
    if (lender) store->lent_ = lender(width, height);
    if (store->lent_) {
        store->words_ = reinterpret_cast<uint32_t*>(store->lent_->Bits());
    } else {
        store->own_.reset(new (std::nothrow) uint32_t[words]);
        if (!store->own_) return nullptr;
        store->words_ = store->own_.get();
    }
    store->width_ = width, store->height_ = height;
    store->Fill(fill);
    return store;
}

void TPixelStore::Fill(uint32_t word) {
    std::fill_n(words_, size_t(width_) * size_t(height_), word);
}

void TPixelStore::CopyShared(const TPixelStore& from) {
    const int32_t rows = std::min(height_, from.height_);
    const size_t bytes = size_t(std::min(width_, from.width_)) * 4;
    for (int32_t y = 0; y < rows; ++y) std::memcpy(Row(y), from.Row(y), bytes);
}
