// SPDX-License-Identifier: MIT
#include "platform/Controls.h"

#include "platform/Exceptions.h"
#include "platform/UserTexts.h"
#include "platform/Surface.h"

TSurface& TControlCanvas::Target() {
    TSurface* surface = control_->ClientSurface();
    if (surface == nullptr) throw EOutOfResources(msg::kWindowDCError);
    return *surface;
}
