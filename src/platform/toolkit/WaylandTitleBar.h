// SPDX-License-Identifier: MIT
// The frame of a native Wayland window, drawn by the program itself: a title
// bar with the caption and the minimise, maximise and close boxes, and a
// border to resize the window by. Weston and GNOME's mutter draw no frames
// for Wayland clients, and kwin's own frame has a size no client can learn,
// which would make the outer size wrong; the toolkit's frame would load its
// OpenGL integration (some 50 MB more memory and a slower start). Moving and
// resizing are the compositor's (startSystemMove, startSystemResize).
#pragma once

#include <QWidget>

class QToolButton;

class TWaylandTitleBar final : public QWidget {
public:
    // Whether top-level windows need a frame of their own: on native Wayland.
    static bool Needed();

    // Frames the top-level `window`, which must be frameless
    // (Qt::FramelessWindowHint): the window's contents margins leave room for
    // the bar and the border, so that its size is the outer size.
    // `sizeable`: a border to resize by; `minMax`: minimise and maximise boxes.
    TWaylandTitleBar(QWidget* window, bool sizeable, bool minMax);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Qt::Edges EdgesAt(const QPoint& p) const;
    void PlaceInWindow();
    void ToggleMaximised();

    QWidget* window_;
    bool sizeable_;
    int border_;
    QToolButton* minimise_ = nullptr;
    QToolButton* maximise_ = nullptr;
    QToolButton* close_ = nullptr;
};
