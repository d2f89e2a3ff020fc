// SPDX-License-Identifier: MIT
// Presents a surface on Wayland as a surface of its own: a desynchronised
// subsurface of the window's, showing the pixels from wl_shm buffers in
// memory shared with the compositor (memfd). Changed boxes are copied into a
// buffer the compositor does not hold, with what that buffer missed while it
// was held, and committed with damage_buffer for those boxes only.
#pragma once

#include "platform/Surface.h"

#include <cstdint>
#include <memory>
#include <vector>

class TWaylandPresenter {
public:
    // Below the window surface `parent` (a wl_surface) on the wl_display
    // `display`, made from the wl_compositor `compositor`, all three the
    // toolkit's. Null when the compositor lacks a subsurface or shared
    // memory interface, or the buffers could not show the surface's pixel
    // words as they are.
    static std::unique_ptr<TWaylandPresenter> Create(void* display, void* compositor, void* parent);
    ~TWaylandPresenter();
    TWaylandPresenter(const TWaylandPresenter&) = delete;
    TWaylandPresenter& operator=(const TWaylandPresenter&) = delete;

    // Where its top-left corner is in the window surface; shown from the
    // window's next commit on, as the protocol has it.
    void Place(int32_t x, int32_t y);
    // Queues the box of the surface, at the same place.
    void Put(const TSurface& surface, const TRect& box);
    // Shows what is queued: copied into a free buffer, damaged, committed.
    // With every buffer held, it stays queued until one comes back.
    void Flush();
    // Whether something is queued and not yet shown.
    bool Pending() const;

    // For tests: what each buffer holds now and whether the compositor
    // holds it.
    struct BufferView {
        const uint8_t* bits;
        int32_t width, height;
        bool held;
        uint64_t releases;  // how often the compositor gave it back
    };
    std::vector<BufferView> Buffers() const;
    // For tests: waits for the compositor to answer everything sent so far.
    void Sync();

    struct State;

private:
    explicit TWaylandPresenter(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};
