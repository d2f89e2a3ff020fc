// SPDX-License-Identifier: MIT
// A window on a platform no driver is written for (offscreen, minimal,
// VNC): the toolkit frames and places it, and tells its frame only once it
// shows, when the window is sized again to keep its outer size.
#pragma once

#include "platform/toolkit/WindowDriver.h"

#include <QElapsedTimer>

class TToolkitWindowDriver final : public TWindowDriver {
public:
    explicit TToolkitWindowDriver(QWidget& window) : TWindowDriver(window) {}

    bool Frame(bool sizeable, bool minMax) override;
    void PlaceOuter(const QRect& outer) override;
    void Event(const QEvent& event) override;

private:
    void AdjustOuter();

    QRect outer_;
    bool pendingOuter_ = false;
    QElapsedTimer shown_;
};
