// SPDX-License-Identifier: MIT
// The frame of a native Wayland window, drawn by the program itself: a title
// bar with the caption and the minimise, maximise and close boxes, and a
// border to resize the window by. Weston and GNOME's mutter draw no frames
// for Wayland clients, and kwin's own frame has a size no client can learn,
// which would make the outer size wrong; the toolkit's frame would load its
// OpenGL integration (some 50 MB more memory and a slower start). Moving and
// resizing are the compositor's (startSystemMove, startSystemResize), the
// window menu too where it has one (WaylandWindowMenu.h).
#pragma once

#include "platform/toolkit/wayland/WaylandWindowMenu.h"

#include <QColor>
#include <QWidget>

class QAbstractButton;

class TWaylandTitleBar final : public QWidget {
public:
    // Frames the top-level `window`, which must be frameless
    // (Qt::FramelessWindowHint): the window's contents margins leave room for
    // the bar and the border, so that its size is the outer size.
    // `sizeable`: a border to resize by and a minimum size that keeps the
    // bar and the window's menu bar whole; `minMax`: minimise and maximise
    // boxes. `outside`: the width of a transparent band around the frame,
    // outside the window's geometry as the compositor sees it, to resize
    // by (none: the band lies inside the border).
    TWaylandTitleBar(QWidget* window, bool sizeable, bool minMax, int outside);
    // The band outside the frame the toolkit can give a window: kOutside
    // where it keeps such a band out of the window's geometry and tells the
    // window's tiled edges (Qt 6.8 on, built with its Wayland client's
    // files), else none.
    static int OutsideBand();
    static constexpr int kOutside = 8;

    // The frame's colours from the theme's palette, focused or not: the
    // caption and the boxes' glyphs (ink) on the bar at least 3 : 1 apart,
    // the bar and ink dimmer unfocused.
    struct Look {
        QColor bar, ink, border;
    };
    static Look LookOf(const QPalette& palette, bool active);
    // The contrast ratio of two colours, 1 to 21, as WCAG reckons it.
    static double Contrast(const QColor& a, const QColor& b);

    TWaylandWindowMenu& WindowMenu() { return menu_; }
    // The border's width now: none where the window meets the screen's
    // edges (maximised, fullscreen).
    int Border() const { return border_; }
    // The border on each edge: none on the edges the compositor tiles
    // against the screen or other windows.
    QMargins Borders() const { return borders_; }
    // The transparent band outside the visible frame on each edge now:
    // none maximised or fullscreen, nor along a tiled edge. The window's
    // size holds it; the window's geometry the compositor sees does not.
    QMargins Outside() const { return outside_; }
    // The band the toolkit keeps out of the window's geometry now; a size
    // the program gives the window is that geometry's, grown by this.
    QMargins OutsideApplied() const { return applied_; }
    // The edges a press at `p` in the window resizes it by; none
    // maximised or fullscreen, nor along a tiled edge.
    Qt::Edges EdgesAt(const QPoint& p) const;
    // Fits the frame to the edges the compositor says are tiled, as it does
    // by itself from the toolkit's report of them where the toolkit has one
    // (Qt 6.8 on).
    void FitTiling(Qt::Edges tiled);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // How far in from the visible frame's outer edge a press resizes it:
    // past the visible border, so that a pointer finds it easily; and as
    // far out as the band outside reaches.
    static constexpr int kResizeBand = 8;

    // A pointer's move or press at `inWindow`: the cursor for the edge
    // there, or the compositor's resize from it (then true: taken).
    bool Pointer(const QMouseEvent& event, const QPoint& inWindow);
    void WatchEdges();
    void PlaceInWindow();
    void FitState();
    // The tiled edges as the toolkit last heard them, if it tells.
    Qt::Edges ToolkitTiling() const;
    void KeepUsable();
    void FitMinimum();
    // Gives the toolkit the band outside as it is now.
    void ApplyOutside();
    void ToggleMaximised();

    QWidget* window_;
    bool sizeable_;
    int normalBorder_;
    int border_;
    QMargins borders_;
    int outsideWidth_;
    QMargins outside_;
    QMargins applied_;
    QSize usable_;  // the smallest visible frame that keeps the bars whole
    Qt::Edges tiled_;
    TWaylandWindowMenu menu_;
    QAbstractButton* minimise_ = nullptr;
    QAbstractButton* maximise_ = nullptr;
    QAbstractButton* close_ = nullptr;
};
