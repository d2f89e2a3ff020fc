// SPDX-License-Identifier: MIT
// The client area of a form's window: presents the surface, draws nothing
// of its own. On X it is an X window of its own into which the surface's
// changed boxes go straight through the X connection, gathered until the
// event loop is about to wait, with no repaint cycle of the toolkit in
// between; exposures are presented from the surface too. Elsewhere
// (Wayland, offscreen) the toolkit repaints it from the surface.
#pragma once

#include <QRect>
#include <QWidget>

#include <memory>
#include <vector>

class TSurface;
class TXImagePutter;

class ClientArea final : public QWidget {
public:
    ClientArea(QWidget* parent, TSurface& surface);
    ~ClientArea() override;

    // Changes close together are presented as one box: the window system
    // then copies one rectangle instead of a band for every piece.
    void Changed(const QRect& r);

    // Nothing of the toolkit's paints here when the surface presents itself.
    QPaintEngine* paintEngine() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void PresentDirectly();
    void PresentChanges();
    void Put(const QRect& r);

    TSurface& surface_;
    std::vector<QRect> boxes_;
    std::unique_ptr<TXImagePutter> presenter_;
};
