// SPDX-License-Identifier: MIT
// A top-level X window's place by its outer frame. The window manager is
// asked, before the window is first mapped, which frame it will draw, so
// that the window is created at its place and size and the manager shows
// it there at once; the frame it then draws is read back from what it
// publishes. Only a manager that publishes nothing (no EWMH) has its frame
// read from the window tree, once the window is mapped and framed.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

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

// The frame around `client` (its inside, in root coordinates) that the
// manager's frame window `frame` (its outside, border included) draws;
// nothing when the client is not inside it.
std::optional<TFrameExtents> FrameAround(const TDeviceRect& frame, const TDeviceRect& client);

class TXFrame {
public:
    // For the top-level window `window` on the xcb connection `connection`
    // to the X display `displayName` (empty: the default display).
    TXFrame(void* connection, uint32_t window, std::string displayName);
    ~TXFrame();
    TXFrame(const TXFrame&) = delete;
    TXFrame& operator=(const TXFrame&) = delete;

    // Asks the window manager, before the window is mapped, which frame it
    // will draw; Expected takes the answer.
    void Ask();
    // The frame the manager will draw: its answer to Ask, awaited until
    // `timeoutMs` after asking by the change of the window's property, on a
    // connection of its own (the toolkit reads its connection's events). No
    // frame without a manager; nothing when the manager does not tell in
    // time.
    std::optional<TFrameExtents> Expected(int timeoutMs);

    // Whether a window manager runs that publishes what it does (EWMH).
    bool Managed() const { return Manager() != 0; }
    // The property that holds the frame the manager publishes.
    uint32_t ExtentsAtom() const { return atoms_[kExtents]; }

    // The frame a manager draws around the window as the window tree shows
    // it: the outside of the window's top-level ancestor around the
    // window. Nothing while the window is not inside another.
    std::optional<TFrameExtents> FromTree() const;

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
    // Once mapped: the client window resized, its position left alone, so
    // that the frame stays where the manager put it (north-west gravity);
    // a position would be read by some managers as the client's.
    void Resize(int32_t clientWidth, int32_t clientHeight) const;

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
    void EndWatch();
    bool ManagerIsWeston(uint32_t manager) const;
    bool Supported(uint32_t atom) const;

    void* connection_;
    void* watch_ = nullptr;  // own connection, from Ask until the answer
    std::string displayName_;
    // What Ask found: no manager, Weston's (which never answers but draws a
    // known frame), one that does not list the request, or one asked.
    enum { kNoManager, kWeston, kNotListed, kAsked } answer_ = kNoManager;
    bool asked_ = false;
    std::chrono::steady_clock::time_point askedAt_;
    uint32_t window_;
    uint32_t root_ = 0;
    uint32_t atoms_[kAtoms] = {};
};
