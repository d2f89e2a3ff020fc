// SPDX-License-Identifier: MIT
#include "Controls.h"

#include "Exceptions.h"
#include "Messages.h"
#include "Surface.h"

TSurface& TControlCanvas::Target() {
    TSurface* surface = control_->ClientSurface();
    if (surface == nullptr) throw EOutOfResources(msg::kWindowDCError);
    return *surface;
}
