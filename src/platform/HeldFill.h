// SPDX-License-Identifier: MIT
// A fill held back: written once the next step shows which of its pixels
// that step covers anyway (a wipe, then the next frame over part of it).
#pragma once

#include "platform/PixelStore.h"
#include "platform/Types.h"

#include <cstdint>

class THeldFill {
public:
    // `rect`, inside the store, in the pixel word `word`; what was held
    // before is written first by whoever holds this one.
    void Hold(const TRect& rect, uint32_t word) { rect_ = rect, word_ = word, held_ = true; }
    // Forgets it: what it would fill is drawn over whole.
    void Drop() { held_ = false; }
    // Writes all of it.
    void Write(const TPixelStore& store);
    // Writes what `covered` (inside the store) leaves of it: the bands above
    // and below, and beside it on its rows.
    void WriteAround(const TPixelStore& store, const TRect& covered);

private:
    void Fill(const TPixelStore& store, const TRect& r) const;
    TRect rect_{};
    uint32_t word_ = 0;
    bool held_ = false;
};
