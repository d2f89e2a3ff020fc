// SPDX-License-Identifier: MIT
// A form's system window behind the seam: the toolkit's window of a form
// (TFormWindow) driven as the class library asks.
#pragma once

#include "platform/Toolkit.h"

#include <memory>

class TFormWindow;

class TQtWindow final : public TNativeWindow {
public:
    TQtWindow(TSurface& surface, TWindowSetup setup);
    ~TQtWindow() override;

    void PlaceOuter(const TRect& outer) override;
    void Show(TShowState state) override;
    void Hide() override;
    bool Visible() const override;
    int32_t ClientWidth() const override;
    int32_t ClientHeight() const override;
    void SetClientSize(int32_t width, int32_t height) override;
    void SetClientColour(TColor colour) override;

private:
    std::unique_ptr<TFormWindow> window_;
};
