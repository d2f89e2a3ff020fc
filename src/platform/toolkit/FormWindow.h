// SPDX-License-Identifier: MIT
// The system window of a form: menu bar on top, client area below.
#pragma once

#include "platform/Toolkit.h"
#include "platform/toolkit/ShortageNotice.h"

#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TClientArea;
class TWindowDriver;
class QMenuBar;
class TSurface;

class TFormWindow final : public QWidget {
public:
    TFormWindow(TSurface& surface, TColor colour);
    ~TFormWindow() override;

    QMenuBar* Bar() { return bar_; }
    TClientArea* Client() { return client_; }
    bool HasMenu() const;

    // The menu bar's items and their drop-downs, each command running its
    // entry's.
    void AddMenu(const std::vector<TMenuEntry>& items);
    void SetClientColour(TColor colour);

    void Layout();

    // Places the window by its outer frame, as its display server's driver
    // does it (WindowDriver.h).
    void PlaceOuter(int left, int top, int width, int height);

    // Maps the window through `show`, as its driver does it.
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

private:
    TSurface& surface_;
    std::unique_ptr<TWindowDriver> driver_;  // what depends on the display server
    TShortageNotice shortage_;
    QMenuBar* bar_;
    TClientArea* client_;
    bool ownFrame_ = false;  // a title bar and border of its own, in its size
    bool mapped_ = false;
};
