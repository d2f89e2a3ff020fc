// SPDX-License-Identifier: MIT
// A form's window placed on X by its outer frame, with the frame the window
// manager draws (TXFrame) checked once the window is mapped.
#include "platform/toolkit/FormWindow.h"
#include "platform/toolkit/GuardedApplication.h"

#include "platform/toolkit/x/XApplicationId.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>

bool TFormWindow::PlaceOnX() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return false;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) return false;
    if (!frame_) {
        const QString id = QGuiApplication::desktopFileName();
        if (!id.isEmpty())
            SetXApplicationId(x11->connection(), uint32_t(winId()), id.toStdString());
        frame_ = std::make_unique<TXFrame>(x11->connection(), uint32_t(winId()),
                                           TGuardedApplication::XDisplayName());
        // The window's showing is its system window's expose, which the
        // widget is not sent.
        windowHandle()->installEventFilter(this);
        // Asked now, the manager answers while the window is laid out; the
        // answer is taken as the window is shown (TakeFrameAnswer).
        frame_->Ask();
    }
    PlaceX();
    return true;
}

// The outer rectangle in device pixels is rounded once from the form's; the
// client window is what the frame leaves of it. The toolkit's own idea of
// the window is as near as its logical pixels come, with the position taken
// as the frame's: the toolkit then asks the manager to place the frame
// (north-west gravity), not the client. Widget and system window agree on
// their geometry before mapping, or the toolkit would set it again as the
// client's when it maps.
void TFormWindow::PlaceX(bool toolkitToo) {
    QWindow& window = *windowHandle();
    const double scale = window.devicePixelRatio();
    const TDeviceRect outer =
        ScaledRect(outer_.x(), outer_.y(), outer_.width(), outer_.height(), scale);
    const TDeviceRect client = ClientRect(outer, extents_);
    if (!toolkitToo) {
        frame_->Place(outer, client.width, client.height);
        return;
    }
    const QSize size(std::max(1, int(std::lround(client.width / scale))),
                     std::max(1, int(std::lround(client.height / scale))));
    resize(size);
    if (!isVisible()) {
        move(outer_.topLeft());
        window.resize(size);
    }
    window.setFramePosition(outer_.topLeft());
    frame_->Place(outer, client.width, client.height);
}

// Just before the first map. A manager that does not answer in time is
// answered for once the window is mapped: it costs one correction, never a
// wait a user sees.
void TFormWindow::TakeFrameAnswer() {
    extents_ = frame_->Expected(kFrameAnswerMs).value_or(TFrameExtents{});
    PlaceX();
}

// Once mapped: where the manager's frame is not the one expected (it did not
// tell before mapping, or drew another), the client is resized once to keep
// the outer size, the frame left where the manager put it. A manager that
// publishes its frame is believed as soon as it does; one that publishes
// nothing has its frame read from the window tree once the window shows.
// Until the window shows, a frame that still matches is watched: a manager
// whose frames another client draws answers before that client has made
// the frame, with none, and publishes the real one a moment later.
void TFormWindow::CheckFrame() {
    if (frameChecked_ || !shown_.isValid()) return;
    if (shown_.elapsed() > 3000) {
        frameChecked_ = true;
        return;
    }
    const bool exposed = windowHandle() != nullptr && windowHandle()->isExposed();
    const std::optional<TFrameExtents> now =
        frame_->Managed() ? frame_->Current() : (exposed ? frame_->FromTree() : std::nullopt);
    if (!now) {
        if (!frame_->Managed() && exposed) frameChecked_ = true;  // not framed: no manager
        return;
    }
    if (*now == extents_) {
        if (exposed) frameChecked_ = true;
        return;
    }
    frameChecked_ = true;
    extents_ = *now;
    const double scale = windowHandle()->devicePixelRatio();
    const TDeviceRect client = ClientRect(
        ScaledRect(outer_.x(), outer_.y(), outer_.width(), outer_.height(), scale), extents_);
    frame_->Resize(client.width, client.height);
}

// The window shown: the frame it has then is the one it keeps.
bool TFormWindow::eventFilter(QObject* watched, QEvent* event) {
    if (frame_ && watched == windowHandle() && event->type() == QEvent::Expose) CheckFrame();
    return QWidget::eventFilter(watched, event);
}

// The manager's frame published: its property changed on the window.
bool TFormWindow::nativeEvent(const QByteArray& type, void* message, qintptr* result) {
    if (frame_ && !frameChecked_ && type == "xcb_generic_event_t") {
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const auto* notify = static_cast<const xcb_property_notify_event_t*>(message);
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
            notify->atom == frame_->ExtentsAtom())
            CheckFrame();
    }
    return QWidget::nativeEvent(type, message, result);
}
