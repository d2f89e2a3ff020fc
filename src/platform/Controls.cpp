// SPDX-License-Identifier: MIT
// The windowed control and the canvas of its client area.
#include "platform/Controls.h"

#include "platform/Exceptions.h"
#include "platform/Surface.h"
#include "platform/UserTexts.h"

TSurface& TControlCanvas::Target() {
    TSurface* surface = control_->ClientSurface();
    if (surface == nullptr) throw EOutOfResources(msg::kWindowDCError);
    return *surface;
}
