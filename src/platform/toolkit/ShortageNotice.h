// SPDX-License-Identifier: MIT
// The notice that a window's surface cannot have its client area's size:
// given once, from the event loop, until the surface has that size again.
#pragma once

#include <functional>

class QObject;

class TShortageNotice {
public:
    // The notice is queued on `context`'s thread and dropped with it.
    explicit TShortageNotice(QObject* context) : context_(context) {}

    // After each resize of the surface: whether it got the size asked, the
    // client area's. Falling short is also said once on standard error.
    void Resized(bool fits, int width, int height);

    std::function<void()> OnShortOfMemory;

private:
    QObject* context_;
    bool short_ = false;  // the surface is smaller than the client area
};
