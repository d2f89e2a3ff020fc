// SPDX-License-Identifier: MIT
// A window on native Wayland: it draws its own frame (WaylandTitleBar.h),
// inside its size, so its outer size is its size, but for a transparent
// band to resize by outside it where the toolkit keeps that out of the
// window's geometry; the compositor places it.
// Its client area is a subsurface showing buffers shared with the
// compositor (WaylandClientPresenter.h). A window picture the toolkit could
// not make memory for leaves it unmapped, and it is mapped anew once it is
// smaller than the size that failed.
#pragma once

#include "platform/toolkit/WindowDriver.h"

#include <QSize>

class TWaylandTitleBar;

class TWaylandWindowDriver final : public TWindowDriver {
public:
    explicit TWaylandWindowDriver(QWidget& window) : TWindowDriver(window) {}

    bool Frame(bool sizeable, bool minMax) override;
    void PlaceOuter(const QRect& outer) override;
    void BeforeLayout() override;
    std::unique_ptr<TClientPresenter> Presenter(QWidget& client, TSurface& surface) override;

private:
    TWaylandTitleBar* bar_ = nullptr;  // the frame, a child of the window
    QSize laidOut_;                    // the size the last layout was for
    QSize unbacked_;                   // a size the toolkit could not back
};
