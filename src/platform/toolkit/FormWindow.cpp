// SPDX-License-Identifier: MIT
// A form's window: its layout, close notice and the clearing of a restored
// window; the menu bar and its keys in MenuBar.cpp, the shortage notice in
// ShortageNotice.cpp, its frame and placement in its display server's
// driver (WindowDriver.h).
#include "platform/toolkit/FormWindow.h"

#include "platform/Surface.h"
#include "platform/Text.h"
#include "platform/UserTexts.h"
#include "platform/toolkit/ClientArea.h"
#include "platform/toolkit/DisplayServer.h"
#include "platform/toolkit/MenuBar.h"
#include "platform/toolkit/QtText.h"
#include "platform/toolkit/WindowDriver.h"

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

TFormWindow::TFormWindow(TSurface& surface, TColor colour)
    : surface_(surface), driver_(TDisplayServer::WindowDriver(*this)), shortage_(this) {
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    ownFrame_ = driver_->Frame(true, true);
    bar_ = new QMenuBar(this);
    bar_->setNativeMenuBar(false);  // inside the window, part of its outer size
    menubar::TakeKeysOn(*bar_);
    client_ = new TClientArea(this, surface_, *driver_);
    SetClientColour(colour);
    // Where the window manager takes Alt+F4 the program never sees it;
    // where none does (no manager, some that bind nothing, Wayland
    // compositors that leave it to the program), it closes the window as
    // the close box does.
    auto* altF4 = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F4), this);
    altF4->setContext(Qt::WindowShortcut);
    connect(altF4, &QShortcut::activated, this, [this] { close(); });
}

TFormWindow::~TFormWindow() = default;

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
    driver_->BeforeLayout();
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

std::string TFormWindow::ScaleRefusal(const std::string& program, const QRect& outer) {
    const QScreen* on = QGuiApplication::screenAt(outer.topLeft());
    if (on == nullptr) on = QGuiApplication::primaryScreen();
    if (on == nullptr || on->handle() == nullptr) return std::string();
    // The toolkit's own scaling alone (QT_SCALE_FACTOR, or its reading of
    // the screen's DPI on X): a Wayland compositor's output scale is the
    // platform's, and its screens' geometry is in that scale's logical
    // pixels already, in which the window's size is too.
    const double scale = on->devicePixelRatio() / on->handle()->devicePixelRatio();
    if (std::abs(scale - 1.0) < 1e-9) return std::string();
    // Both in the platform's pixels: the screen's as the display server has
    // it. In floating point, as a factor can take the size past any integer.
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
    driver_->PlaceOuter(QRect(left, top, width, height));
}

void TFormWindow::ShowPlaced(const std::function<void()>& show) {
    // Shown again, the window stays where the user left it.
    const bool first = !mapped_;
    mapped_ = true;
    driver_->ShowPlaced(show, first);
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
    // The frame of its own grew or shrank with the window's state.
    if (event->type() == QEvent::ContentsRectChange && ownFrame_) Layout();
    driver_->Event(*event);
    return QWidget::event(event);
}

bool TFormWindow::nativeEvent(const QByteArray& type, void* message, qintptr* result) {
    driver_->NativeEvent(type, message);
    return QWidget::nativeEvent(type, message, result);
}
