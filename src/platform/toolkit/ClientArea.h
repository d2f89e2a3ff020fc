// SPDX-License-Identifier: MIT
// The client area of a form's window: presents the surface, draws nothing
// of its own. Where its window's driver gives it a presenter (an X window
// of its own on X, a subsurface on Wayland), the surface's changed boxes go
// straight to the display server: the surface gathers them until the event
// loop is about to wait, with no repaint cycle of the toolkit in between,
// and exposures are presented from the surface too. Elsewhere (offscreen,
// or a scaled window) the toolkit repaints it from the surface.
#pragma once

#include "platform/Types.h"

#include <QWidget>

#include <memory>

class TClientPresenter;
class TSurface;
class TWindowDriver;

class TClientArea final : public QWidget {
public:
    // `driver`: its window's, which gives it its presenter.
    TClientArea(QWidget* parent, TSurface& surface, TWindowDriver& driver);
    ~TClientArea() override;

    // Nothing of the toolkit's paints here when the surface presents itself.
    QPaintEngine* paintEngine() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool Direct() const;
    void WatchLoop();
    void PresentChanges();
    void Flush();

    TSurface& surface_;
    std::unique_ptr<TClientPresenter> presenter_;
    bool watching_ = false;
};
