// SPDX-License-Identifier: MIT
// What puts a surface's pixels into a client area through the display
// server itself, as a window driver makes it (x/, wayland/): the client
// area hands it the boxes that changed and the parts exposed, and tells it
// how the area moves, grows and hides.
#pragma once

#include "platform/Types.h"

class TClientPresenter {
public:
    virtual ~TClientPresenter() = default;
    TClientPresenter(const TClientPresenter&) = delete;
    TClientPresenter& operator=(const TClientPresenter&) = delete;

    // Whether the pixels go through the display server now; else the
    // toolkit repaints the area from the surface.
    virtual bool Direct() const = 0;
    // Nothing of the toolkit's is to paint on the area (no paint engine).
    virtual bool PaintsOnScreen() const { return false; }
    // At each paint, before anything is put: where the server's side can
    // only be made once the window has a picture of its own.
    virtual void Painting() {}
    // The area moved in its window, or got the size `width` x `height`.
    virtual void Moved() {}
    virtual void Resized(int width, int height) {
        static_cast<void>(width), static_cast<void>(height);
    }
    // The window was hidden, and with it the server's side of the area.
    virtual void Hidden() {}
    // Something is still to be sent though no box changed.
    virtual bool Pending() const { return false; }

    virtual void Put(const TRect& box) = 0;
    virtual void Flush() = 0;

protected:
    TClientPresenter() = default;
};
