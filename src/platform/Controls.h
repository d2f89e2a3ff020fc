// SPDX-License-Identifier: MIT
// Controls with a client area to draw on, and the canvas of that area.
#pragma once

#include "platform/Classes.h"
#include "platform/Graphics.h"

class TSurface;

// A control with a system window whose client area holds an image.
class TWinControl : public TComponent {
public:
    using TComponent::TComponent;

    // The client area's image; null while there is no system window.
    virtual TSurface* ClientSurface() = 0;
};

// The canvas of a control's client area: draws on its image, or fails when
// the control has no system window.
class TControlCanvas final : public TCanvas {
public:
    explicit TControlCanvas(TWinControl* control) : control_(control) {}

protected:
    TSurface& Target() override;

private:
    TWinControl* control_;
};
