// SPDX-License-Identifier: MIT
// What a top-level window (a form's window, a message box) does that
// depends on the display server: its frame, its placement by the outer
// frame, its showing, and how its client area is presented. The server is
// chosen once, as the toolkit starts; each window then gets the driver of
// that server (x/, wayland/), or the toolkit's own placing where none is
// written (offscreen, minimal, VNC). Only WindowDriver.cpp knows them all.
#pragma once

#include <QRect>

#include <functional>
#include <memory>

class QByteArray;
class QEvent;
class QString;
class QWidget;
class TClientPresenter;
class TSurface;

class TWindowDriver {
public:
    enum class TServer { kX, kWayland, kOther };

    // Reads the platform the toolkit started on, once its application
    // object exists; until then, or after ForgetServer, the first window's
    // driver chooses it.
    static void ChooseServer();
    static TServer Server();
    // The application object is gone: the next one may run on another.
    static void ForgetServer();
    // The server a platform of the toolkit's name runs on.
    static TServer ServerOf(const QString& platform);

    // The driver of `window` (top-level, not yet shown), which it outlives.
    static std::unique_ptr<TWindowDriver> For(QWidget& window);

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
