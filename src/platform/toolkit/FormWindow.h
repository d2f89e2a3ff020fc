// SPDX-License-Identifier: MIT
// The system window of a form: menu bar on top, client area below.
#pragma once

#include "platform/Toolkit.h"
#include "platform/toolkit/ShortageNotice.h"
#include "platform/toolkit/x/XFrame.h"

#include <QElapsedTimer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TClientArea;
class QMenuBar;
class TSurface;

class TFormWindow final : public QWidget {
public:
    TFormWindow(TSurface& surface, TColor colour);

    QMenuBar* Bar() { return bar_; }
    TClientArea* Client() { return client_; }
    bool HasMenu() const;

    // The menu bar's items and their drop-downs, each command running its
    // entry's.
    void AddMenu(const std::vector<TMenuEntry>& items);
    void SetClientColour(TColor colour);

    void Layout();

    // Places the window by its outer frame. On X the window manager is asked
    // which frame it will draw before the window is first mapped, and the
    // window gets its place and size in device pixels at once, so that the
    // manager shows it there without moving or resizing it afterwards; once
    // it is mapped, the frame the manager publishes is checked. Elsewhere the
    // toolkit places it and the size follows the frame the toolkit tells.
    void PlaceOuter(int left, int top, int width, int height);

    // Maps the window through `show`. Scaled, the toolkit writes size hints
    // of its own as it maps; the window's own follow before the manager
    // reads them.
    void ShowPlaced(const std::function<void()>& show);

    // Scaled (QT_SCALE_FACTOR), a window of the outer rectangle `outer`
    // larger than its screen, or scaled below kSmallestScale: the line that
    // says so, after `program`; empty when it fits or is not scaled. Before
    // any window is made.
    static std::string ScaleRefusal(const std::string& program, const QRect& outer);
    // Below it the menu bar shrinks and its text, which the toolkit does not
    // shrink as much, is cut off (seen at 0.6 and 0.5); far below it the
    // window is a pixel, or nothing.
    static constexpr double kSmallestScale = 0.75;

    // The close box, Close on the window menu, Alt+F4: the window stays
    // until this decides.
    std::function<void()> OnClose;
    // No memory for a surface of the client area's size: called once, after
    // the resize, until the surface has the client area's size again.
    void SetOnShortOfMemory(std::function<void()> notice) {
        shortage_.OnShortOfMemory = std::move(notice);
    }

protected:
    void resizeEvent(QResizeEvent*) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    bool nativeEvent(const QByteArray& type, void* message, qintptr* result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // On X, in x/XWindowDriver.cpp beside TXFrame.
    bool PlaceOnX();
    // `toolkitToo`: the toolkit's own idea of the window set as well. Not
    // once mapped and scaled: its logical pixels cannot hold an odd device
    // size, and its resize would show the window a pixel larger until the
    // window's own follows.
    void PlaceX(bool toolkitToo = true);
    void CheckFrame();
    void AdjustOuter();
    void RemapIfUnbacked();
    void TakeFrameAnswer();

    // How long after asking a window manager that lists the frame request
    // has to answer it before the window maps. Laying the window out takes
    // 7-20 ms meanwhile; a manager that has shown a window before answers
    // within 3 ms of the request, one showing its very first window may take
    // 35 ms and is then corrected for once.
    static constexpr int kFrameAnswerMs = 10;

    TSurface& surface_;
    TShortageNotice shortage_;
    QSize laidOut_;   // the size the last layout was for
    QSize unbacked_;  // on Wayland, a size the toolkit could not back
    QMenuBar* bar_;
    TClientArea* client_;
    QRect outer_;
    bool pendingOuter_ = false;
    bool ownFrame_ = false;  // a title bar and border of its own, in its size
    QElapsedTimer shown_;
    std::unique_ptr<TXFrame> frame_;  // on X
    TFrameExtents extents_;           // the frame the window is sized for
    bool frameChecked_ = false;
    bool mapped_ = false;
};
