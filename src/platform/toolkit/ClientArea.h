// SPDX-License-Identifier: MIT
// The client area of a form's window: presents the surface, draws nothing
// of its own. On X it is an X window of its own into which the surface's
// changed boxes go straight through the X connection; on Wayland a
// subsurface of the window's, showing buffers shared with the compositor.
// Either way the surface gathers its changes in boxes until the event loop
// is about to wait, with no repaint cycle of the toolkit in between, and
// exposures are presented from the surface too. Elsewhere (offscreen, or a
// scaled window) the toolkit repaints it from the surface.
#pragma once

#include "platform/Types.h"

#include <QPoint>
#include <QRect>
#include <QWidget>

#include <memory>

class TSurface;
class TWaylandPresenter;
class TXImagePutter;

class TClientArea final : public QWidget {
public:
    TClientArea(QWidget* parent, TSurface& surface);
    ~TClientArea() override;

    // Nothing of the toolkit's paints here when the surface presents itself.
    QPaintEngine* paintEngine() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool Direct() const { return presenter_ || wlPresenter_; }
    void PresentDirectly();
    void PresentOnWayland();
    void Place();
    void WatchLoop();
    void PresentChanges();
    void Put(const TRect& box);
    void Flush();

    TSurface& surface_;
    std::unique_ptr<TXImagePutter> presenter_;
    std::unique_ptr<TWaylandPresenter> wlPresenter_;
    bool wayland_ = false;  // the subsurface is to be tried at the next paint
    bool watching_ = false;
    QPoint placed_;
};
