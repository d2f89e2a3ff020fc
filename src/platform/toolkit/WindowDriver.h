// SPDX-License-Identifier: MIT
// What a top-level window (a form's window, a message box) does that
// depends on the display server: its frame, its placement by the outer
// frame, its showing, and how its client area is presented. Each window
// gets the driver of the server the toolkit runs on (x/, wayland/), or the
// toolkit's own placing where none is written (offscreen, minimal, VNC),
// from TDisplayServer (DisplayServer.h), which alone knows them all.
#pragma once

#include <QRect>

#include <functional>
#include <memory>

class QByteArray;
class QEvent;
class QWidget;
class TClientPresenter;
class TSurface;

class TWindowDriver {
public:
    virtual ~TWindowDriver() = default;
    TWindowDriver(const TWindowDriver&) = delete;
    TWindowDriver& operator=(const TWindowDriver&) = delete;

    // Before the window's contents are made: true where the window draws a
    // frame of its own, inside its size (then its contents rectangle leaves
    // room for it). `sizeable`: a border to resize by; `minMax`: minimise
    // and maximise boxes.
    virtual bool Frame(bool sizeable, bool minMax) = 0;

    // Places the window by its outer frame: its position and size with the
    // frame the window manager, the window or the toolkit draws.
    virtual void PlaceOuter(const QRect& outer) = 0;

    // Maps the window through `show`; `first`: it was never shown before.
    virtual void ShowPlaced(const std::function<void()>& show, bool first);

    // Each of the window's events and native events, before the toolkit's
    // handling.
    virtual void Event(const QEvent& event);
    virtual void NativeEvent(const QByteArray& type, void* message);

    // Before each layout of the window's contents.
    virtual void BeforeLayout();

    // What puts the surface's pixels into the client area `client`; none:
    // the toolkit repaints it from the surface.
    virtual std::unique_ptr<TClientPresenter> Presenter(QWidget& client, TSurface& surface);

protected:
    explicit TWindowDriver(QWidget& window) : window_(window) {}
    QWidget& window_;
};
