// SPDX-License-Identifier: MIT
// A window's frame, placing, remapping and presenter on native Wayland.
#include "platform/toolkit/wayland/WaylandWindowDriver.h"

#include "platform/toolkit/ClientPresenter.h"
#include "platform/toolkit/ToolkitMessages.h"
#include "platform/toolkit/wayland/WaylandClientPresenter.h"
#include "platform/toolkit/wayland/WaylandTitleBar.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QWidget>

bool TWaylandWindowDriver::Frame(bool sizeable, bool minMax) {
    window_.setWindowFlag(Qt::FramelessWindowHint);
    bar_ = new TWaylandTitleBar(&window_, sizeable, minMax, TWaylandTitleBar::OutsideBand());
    return true;
}

// The frame is part of the window's size, and so is the band outside it
// that the toolkit keeps out of the window's geometry; where it goes is the
// compositor's.
void TWaylandWindowDriver::PlaceOuter(const QRect& outer) {
    window_.move(outer.topLeft());
    window_.resize(bar_ != nullptr ? outer.size().grownBy(bar_->OutsideApplied()) : outer.size());
}

// A window picture the toolkit could not make memory for leaves the
// window's surface without a buffer, which the compositor takes as the
// window unmapped; the toolkit goes on committing to it unseen, and the menu
// bar never shows again. Once the window is smaller than the size that
// failed, it is mapped anew (hidden and shown), as the protocol asks.
void TWaylandWindowDriver::BeforeLayout() {
    const QSize now = window_.size();
    if (TToolkitMessages::TakeWaylandBufferFailure() && laidOut_.isValid()) unbacked_ = laidOut_;
    laidOut_ = now;
    if (!unbacked_.isValid() ||
        qint64(now.width()) * now.height() >= qint64(unbacked_.width()) * unbacked_.height())
        return;
    unbacked_ = QSize();
    QWidget* window = &window_;
    QMetaObject::invokeMethod(
        window,
        [window, now] {
            if (!window->isVisible() || window->size() != now) return;
            window->hide();
            window->show();
        },
        Qt::QueuedConnection);
}

std::unique_ptr<TClientPresenter> TWaylandWindowDriver::Presenter(QWidget& client,
                                                                  TSurface& surface) {
    // Scaled, the window would have more pixels than the surface.
    if (qGuiApp->devicePixelRatio() != 1.0) return nullptr;
    return std::make_unique<TWaylandClientPresenter>(client, surface);
}
