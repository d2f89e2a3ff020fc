// SPDX-License-Identifier: MIT
// A top-level X window's place by its outer frame. The window manager is
// asked, before the window is first mapped, which frame it will draw, so
// that the window is created at its place and size and the manager shows
// it there at once; the frame it then draws is read back from what it
// publishes, never guessed from the window tree (a manager's frame window
// may not have its size yet).
#pragma once

#include <cstdint>
#include <optional>

// Frame widths in device pixels, in the order of _NET_FRAME_EXTENTS.
struct TFrameExtents {
    int32_t left = 0, right = 0, top = 0, bottom = 0;
    bool operator==(const TFrameExtents&) const = default;
};

struct TDeviceRect {
    int32_t x = 0, y = 0, width = 0, height = 0;
    bool operator==(const TDeviceRect&) const = default;
};

// A rectangle of logical pixels in device pixels: each value multiplied by
// the scale and rounded once, half to even, so that a scale of 2 doubles
// everything exactly and 1.5 never rounds one edge on top of another.
TDeviceRect ScaledRect(int32_t left, int32_t top, int32_t width, int32_t height, double scale);

// The client window's size inside an outer rectangle drawn with `frame`
// around it; at least 1 x 1. Widths that leave no room count as no frame.
TDeviceRect ClientRect(const TDeviceRect& outer, const TFrameExtents& frame);

class TXFrame {
public:
    // For the top-level window `window` on the xcb connection `connection`.
    TXFrame(void* connection, uint32_t window);

    // The frame the window manager will draw, asked before the window is
    // mapped and awaited for at most `timeoutMs`: no frame without a
    // manager; nothing when the manager does not tell before mapping.
    std::optional<TFrameExtents> Expected(int timeoutMs) const;

    // Whether a window manager runs (and so draws a frame).
    bool Managed() const { return Manager() != 0; }

    // The visible frame the manager publishes for the window now (without
    // the invisible shadow margins a manager may count in); nothing until
    // it publishes one.
    std::optional<TFrameExtents> Current() const;

    // The frame's top-left corner at outer.x, outer.y and the client window
    // `clientWidth` by `clientHeight`, all in device pixels. The manager
    // reads the position as the frame's (north-west gravity, user position).
    // The size hints say so too and allow every size: a scaled toolkit asks
    // for sizes in steps of its scale, which would round the client's size
    // once more.
    void Place(const TDeviceRect& outer, int32_t clientWidth, int32_t clientHeight) const;

    // The server serves only us while `step` runs (it must not wait for
    // another client): the manager then sees the window's map request only
    // with what follows it in place.
    template <class Step>
    void Alone(Step step) const {
        Grab(true);
        try {
            step();
        } catch (...) {
            Grab(false);
            throw;
        }
        Grab(false);
    }

private:
    enum { kCheck, kSupported, kRequest, kExtents, kName, kUtf8, kAtoms };
    static const char* const kAtomNames[kAtoms];
    std::optional<TFrameExtents> Published() const;  // as the manager sets it
    uint32_t Manager() const;
    void Grab(bool on) const;
    bool ManagerIsWeston(uint32_t manager) const;
    bool Supported(uint32_t atom) const;

    void* connection_;
    uint32_t window_;
    uint32_t root_ = 0;
    uint32_t atoms_[kAtoms] = {};
};
