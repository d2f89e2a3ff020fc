// SPDX-License-Identifier: MIT
// A window on X: placed by its outer frame, which the window manager is
// asked for before the window is first mapped (TXFrame), so that the
// manager shows it at its place and size without moving or resizing it
// afterwards; once it is mapped, the frame the manager publishes is
// checked. Its class is the desktop entry's name (XApplicationId.h), and
// its client area is an X window of its own into which the surface's
// boxes go straight (XClientPresenter.h).
#pragma once

#include "platform/toolkit/WindowDriver.h"
#include "platform/toolkit/x/XFrame.h"

#include <QElapsedTimer>
#include <QObject>

#include <memory>

class TXWindowDriver final : public QObject, public TWindowDriver {
public:
    // None where the toolkit has no X connection to give.
    static std::unique_ptr<TXWindowDriver> Make(QWidget& window);
    TXWindowDriver(QWidget& window, void* connection);

    bool Frame(bool sizeable, bool minMax) override;
    void PlaceOuter(const QRect& outer) override;
    void ShowPlaced(const std::function<void()>& show, bool first) override;
    void Event(const QEvent& event) override;
    void NativeEvent(const QByteArray& type, void* message) override;
    std::unique_ptr<TClientPresenter> Presenter(QWidget& client, TSurface& surface) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // `toolkitToo`: the toolkit's own idea of the window set as well. Not
    // once mapped and scaled: its logical pixels cannot hold an odd device
    // size, and its resize would show the window a pixel larger until the
    // window's own follows.
    void PlaceX(bool toolkitToo = true);
    void CheckFrame();
    void TakeFrameAnswer();

    // How long after asking a window manager that lists the frame request
    // has to answer it before the window maps. Laying the window out takes
    // 7-20 ms meanwhile; a manager that has shown a window before answers
    // within 3 ms of the request, one showing its very first window may take
    // 35 ms and is then corrected for once.
    static constexpr int kFrameAnswerMs = 10;

    void* connection_;
    QRect outer_;
    QElapsedTimer shown_;
    std::unique_ptr<TXFrame> frame_;  // from the first placing on
    TFrameExtents extents_;           // the frame the window is sized for
    bool frameChecked_ = false;
};
