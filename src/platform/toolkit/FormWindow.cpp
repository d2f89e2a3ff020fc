// SPDX-License-Identifier: MIT
// A form's window: its layout, close notice, placement off X and the
// clearing of a restored window; the menu bar and its keys in MenuBar.cpp,
// the shortage notice in ShortageNotice.cpp, the placement on X in
// x/XWindowDriver.cpp.
#include "platform/toolkit/FormWindow.h"

#include "platform/Surface.h"
#include "platform/Text.h"
#include "platform/UserTexts.h"
#include "platform/toolkit/ClientArea.h"
#include "platform/toolkit/MenuBar.h"
#include "platform/toolkit/QtText.h"
#include "platform/toolkit/ToolkitMessages.h"
#include "platform/toolkit/wayland/WaylandTitleBar.h"

// The screen's size in device pixels: QScreen has it only in
// device-independent pixels, rounded (1024 at the scale factor 1000 is 1),
// from which no public call gives the display server's size back.
#include <qpa/qplatformscreen.h>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include <algorithm>
#include <cmath>

TFormWindow::TFormWindow(TSurface& surface, TColor colour) : surface_(surface), shortage_(this) {
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    // On Wayland the window draws its own frame, inside its outer size.
    if (TWaylandTitleBar::Needed()) {
        setWindowFlag(Qt::FramelessWindowHint);
        new TWaylandTitleBar(this, true, true);
        ownFrame_ = true;
    }
    bar_ = new QMenuBar(this);
    bar_->setNativeMenuBar(false);  // inside the window, part of its outer size
    menubar::TakeKeysOn(*bar_);
    client_ = new TClientArea(this, surface_);
    SetClientColour(colour);
    // Where the window manager takes Alt+F4 the program never sees it;
    // where none does (no manager, some that bind nothing, Wayland
    // compositors that leave it to the program), it closes the window as
    // the close box does.
    auto* altF4 = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F4), this);
    altF4->setContext(Qt::WindowShortcut);
    connect(altF4, &QShortcut::activated, this, [this] { close(); });
}

bool TFormWindow::HasMenu() const { return !bar_->actions().isEmpty(); }

void TFormWindow::AddMenu(const std::vector<TMenuEntry>& items) { menubar::Fill(*bar_, items); }

// The window colour belongs to the client area alone; the menu bar and the
// frame keep the desktop's colours, so that its theme's text stays legible.
void TFormWindow::SetClientColour(TColor colour) {
    QPalette palette = client_->palette();
    palette.setColor(QPalette::Window, ToQColor(colour));
    client_->setPalette(palette);
}

void TFormWindow::Layout() {
    RemapIfUnbacked();
    // Inside the frame the window draws itself, where it does.
    const QRect inside = contentsRect();
    int barHeight = HasMenu() ? bar_->sizeHint().height() : 0;
    bar_->setVisible(HasMenu());
    bar_->setGeometry(inside.x(), inside.y(), inside.width(), barHeight);
    client_->setGeometry(inside.x(), inside.y() + barHeight, inside.width(),
                         std::max(0, inside.height() - barHeight));
    shortage_.Resized(surface_.Resize(client_->width(), client_->height()), client_->width(),
                      client_->height());
}

// On Wayland a window picture the toolkit could not make memory for leaves
// the window's surface without a buffer, which the compositor takes as the
// window unmapped; the toolkit goes on committing to it unseen, and the menu
// bar never shows again. Once the window is smaller than the size that
// failed, it is mapped anew (hidden and shown), as the protocol asks.
void TFormWindow::RemapIfUnbacked() {
    const QSize now = size();
    if (TToolkitMessages::TakeWaylandBufferFailure() && laidOut_.isValid()) unbacked_ = laidOut_;
    laidOut_ = now;
    if (!unbacked_.isValid() ||
        qint64(now.width()) * now.height() >= qint64(unbacked_.width()) * unbacked_.height())
        return;
    unbacked_ = QSize();
    QMetaObject::invokeMethod(
        this,
        [this, now] {
            if (!isVisible() || size() != now) return;
            hide();
            show();
        },
        Qt::QueuedConnection);
}

std::string TFormWindow::ScaleRefusal(const std::string& program, const QRect& outer) {
    const QScreen* on = QGuiApplication::screenAt(outer.topLeft());
    if (on == nullptr) on = QGuiApplication::primaryScreen();
    if (on == nullptr || on->handle() == nullptr || on->devicePixelRatio() == 1.0)
        return std::string();
    const double scale = on->devicePixelRatio();
    // Both in device pixels: the screen's as the display server has it. In
    // floating point, as a factor can take the size past any integer.
    const QSize fits = on->handle()->geometry().size();
    const double width = outer.width() * scale, height = outer.height() * scale;
    if (scale < kSmallestScale)
        return Format(msg::kScaleTooSmallFormat, program.c_str(), scale, width, height,
                      kSmallestScale);
    if (width <= fits.width() && height <= fits.height()) return std::string();
    return Format(msg::kScaleTooLargeFormat, program.c_str(), scale, width, height, fits.width(),
                  fits.height());
}

void TFormWindow::PlaceOuter(int left, int top, int width, int height) {
    outer_ = QRect(left, top, width, height);
    if (PlaceOnX()) return;
    // A frame of its own is part of the window's size; else the toolkit
    // tells its frame once the window shows.
    pendingOuter_ = !ownFrame_;
    move(left, top);
    resize(width, height);
}

void TFormWindow::ShowPlaced(const std::function<void()>& show) {
    // Shown again, the window stays where the user left it.
    const bool first = !mapped_;
    mapped_ = true;
    if (frame_ && first && !isVisible()) TakeFrameAnswer();
    if (!frame_ || windowHandle()->devicePixelRatio() == 1.0 || isVisible() || !first) {
        show();
        return;
    }
    frame_->Alone([&] {
        show();
        PlaceX(false);
    });
}

void TFormWindow::resizeEvent(QResizeEvent*) { Layout(); }

// F10 opens the menu bar (MenuBar.cpp).
void TFormWindow::keyPressEvent(QKeyEvent* event) {
    if (!HasMenu() || !menubar::TakeKey(*bar_, *event)) QWidget::keyPressEvent(event);
}

void TFormWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    if (OnClose) OnClose();
}

void TFormWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange) {
        auto* change = static_cast<QWindowStateChangeEvent*>(event);
        // A restored window is exposed anew: the old drawing is gone.
        if ((change->oldState() & Qt::WindowMinimized) && !(windowState() & Qt::WindowMinimized))
            surface_.Clear();
    }
    QWidget::changeEvent(event);
}

bool TFormWindow::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::Show: shown_.start(); break;
        // The frame of its own grew or shrank with the window's state.
        case QEvent::ContentsRectChange:
            if (ownFrame_) Layout();
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Expose:
        case QEvent::WindowActivate:
            if (frame_) {
                CheckFrame();
            } else {
                AdjustOuter();
            }
            break;
        default: break;
    }
    return QWidget::event(event);
}

void TFormWindow::AdjustOuter() {
    if (!pendingOuter_ || windowHandle() == nullptr || !shown_.isValid()) return;
    if (shown_.elapsed() > 3000) {
        pendingOuter_ = false;
        return;
    }
    QMargins m = windowHandle()->frameMargins();
    if (m.isNull()) return;
    pendingOuter_ = false;
    resize(outer_.width() - m.left() - m.right(), outer_.height() - m.top() - m.bottom());
    move(outer_.topLeft());
}
