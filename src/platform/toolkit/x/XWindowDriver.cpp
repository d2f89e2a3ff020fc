// SPDX-License-Identifier: MIT
// A window placed on X by its outer frame, with the frame the window
// manager draws (TXFrame) checked once the window is mapped.
#include "platform/toolkit/x/XWindowDriver.h"

#include "platform/toolkit/ClientPresenter.h"
#include "platform/toolkit/GuardedApplication.h"
#include "platform/toolkit/x/XApplicationId.h"
#include "platform/toolkit/x/XClientPresenter.h"

#include <QByteArray>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>

std::unique_ptr<TXWindowDriver> TXWindowDriver::Make(QWidget& window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) return nullptr;
    return std::make_unique<TXWindowDriver>(window, x11->connection());
}

TXWindowDriver::TXWindowDriver(QWidget& window, void* connection)
    : TWindowDriver(window), connection_(connection) {}

// The window manager draws the frame.
bool TXWindowDriver::Frame(bool, bool) { return false; }

void TXWindowDriver::PlaceOuter(const QRect& outer) {
    outer_ = outer;
    auto* connection = static_cast<xcb_connection_t*>(connection_);
    const auto id = uint32_t(window_.winId());
    if (!frame_) {
        const QString name = QGuiApplication::desktopFileName();
        if (!name.isEmpty()) SetXApplicationId(connection, id, name.toStdString());
        frame_ = std::make_unique<TXFrame>(connection, id, TGuardedApplication::XDisplayName());
        // The window's showing is its system window's expose, which the
        // widget is not sent.
        window_.windowHandle()->installEventFilter(this);
        // Asked now, the manager answers while the window is laid out; the
        // answer is taken as the window is shown (TakeFrameAnswer).
        frame_->Ask();
    }
    PlaceX();
}

// Scaled, the toolkit writes size hints of its own as it maps; the
// window's own follow before the manager reads them.
void TXWindowDriver::ShowPlaced(const std::function<void()>& show, bool first) {
    if (frame_ && first && !window_.isVisible()) TakeFrameAnswer();
    if (!frame_ || window_.windowHandle()->devicePixelRatio() == 1.0 || window_.isVisible() ||
        !first) {
        show();
        return;
    }
    frame_->Alone([&] {
        show();
        PlaceX(false);
    });
}

void TXWindowDriver::Event(const QEvent& event) {
    switch (event.type()) {
        case QEvent::Show: shown_.start(); break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Expose:
        case QEvent::WindowActivate:
            if (frame_) CheckFrame();
            break;
        default: break;
    }
}

std::unique_ptr<TClientPresenter> TXWindowDriver::Presenter(QWidget& client, TSurface& surface) {
    return TXClientPresenter::Make(client, surface, connection_);
}

// The outer rectangle in device pixels is rounded once from the form's; the
// client window is what the frame leaves of it. The toolkit's own idea of
// the window is as near as its logical pixels come, with the position taken
// as the frame's: the toolkit then asks the manager to place the frame
// (north-west gravity), not the client. Widget and system window agree on
// their geometry before mapping, or the toolkit would set it again as the
// client's when it maps.
void TXWindowDriver::PlaceX(bool toolkitToo) {
    QWindow& window = *window_.windowHandle();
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
    window_.resize(size);
    if (!window_.isVisible()) {
        window_.move(outer_.topLeft());
        window.resize(size);
    }
    window.setFramePosition(outer_.topLeft());
    frame_->Place(outer, client.width, client.height);
}

// Just before the first map. A manager that does not answer in time is
// answered for once the window is mapped: it costs one correction, never a
// wait a user sees.
void TXWindowDriver::TakeFrameAnswer() {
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
void TXWindowDriver::CheckFrame() {
    if (frameChecked_ || !shown_.isValid()) return;
    if (shown_.elapsed() > 3000) {
        frameChecked_ = true;
        return;
    }
    const bool exposed = window_.windowHandle() != nullptr && window_.windowHandle()->isExposed();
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
    const double scale = window_.windowHandle()->devicePixelRatio();
    const TDeviceRect client = ClientRect(
        ScaledRect(outer_.x(), outer_.y(), outer_.width(), outer_.height(), scale), extents_);
    frame_->Resize(client.width, client.height);
}

// The window shown: the frame it has then is the one it keeps.
bool TXWindowDriver::eventFilter(QObject* watched, QEvent* event) {
    if (frame_ && watched == window_.windowHandle() && event->type() == QEvent::Expose)
        CheckFrame();
    return QObject::eventFilter(watched, event);
}

// The manager's frame published: its property changed on the window.
void TXWindowDriver::NativeEvent(const QByteArray& type, void* message) {
    if (frame_ && !frameChecked_ && type == "xcb_generic_event_t") {
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const auto* notify = static_cast<const xcb_property_notify_event_t*>(message);
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
            notify->atom == frame_->ExtentsAtom())
            CheckFrame();
    }
}
