// SPDX-License-Identifier: MIT
// A form's window placed on X by its outer frame, with the frame the window
// manager draws (TXFrame) checked once the window is mapped.
#include "platform/toolkit/FormWindow.h"

#include "platform/toolkit/XApplicationId.h"

#include <QGuiApplication>
#include <QWindow>

#include <algorithm>
#include <cmath>

bool FormWindow::PlaceOnX() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return false;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) return false;
    if (!frame_) {
        const QString id = QGuiApplication::desktopFileName();
        if (!id.isEmpty())
            SetXApplicationId(x11->connection(), uint32_t(winId()), id.toStdString());
        frame_ = std::make_unique<TXFrame>(x11->connection(), uint32_t(winId()));
        extents_ = frame_->Expected(500).value_or(TFrameExtents{});
        frameChecked_ = !frame_->Managed();  // without a manager there is no frame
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
void FormWindow::PlaceX() {
    QWindow& window = *windowHandle();
    const double scale = window.devicePixelRatio();
    const TDeviceRect outer =
        ScaledRect(outer_.x(), outer_.y(), outer_.width(), outer_.height(), scale);
    const TDeviceRect client = ClientRect(outer, extents_);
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

// Once mapped: where the manager's frame is not the one expected (it did not
// tell before mapping, or drew another), the client is sized once more to
// keep the outer size. Only the frame the manager publishes is believed: a
// frame window found in the window tree may not have its size yet.
void FormWindow::CheckFrame() {
    if (frameChecked_ || !shown_.isValid()) return;
    if (shown_.elapsed() > 3000) {
        frameChecked_ = true;
        frameTimer_.stop();
        return;
    }
    const std::optional<TFrameExtents> now = frame_->Current();
    if (!now) return;
    frameChecked_ = true;
    frameTimer_.stop();
    if (*now == extents_) return;
    extents_ = *now;
    PlaceX();
}
