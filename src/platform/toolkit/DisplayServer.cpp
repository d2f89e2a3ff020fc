// SPDX-License-Identifier: MIT
// The display server, chosen once, and the driver each window gets for it.
#include "platform/toolkit/DisplayServer.h"

#include "platform/toolkit/ToolkitWindowDriver.h"
#include "platform/toolkit/WindowDriver.h"
#include "platform/toolkit/wayland/WaylandWindowDriver.h"
#include "platform/toolkit/x/XWindowDriver.h"

#include <QGuiApplication>
#include <QString>
#include <QWidget>

#include <optional>

namespace {
// Shared by all windows and empty until Choose() or the first Current(); Forget() empties it
// again.
std::optional<TDisplayServer::TKind> chosen;
}  // namespace

// Every Wayland plugin's name begins "wayland" (wayland-egl, wayland-brcm).
TDisplayServer::TKind TDisplayServer::Of(const QString& platform) {
    if (platform == QLatin1String("xcb")) return TKind::kX;
    // A prefix match, unlike the exact one for X: "wayland-egl" gives kWayland, while "offscreen"
    // falls through to kOther.
    if (platform.startsWith(QLatin1String("wayland"))) return TKind::kWayland;
    return TKind::kOther;
}

void TDisplayServer::Choose() { chosen = Of(QGuiApplication::platformName()); }

TDisplayServer::TKind TDisplayServer::Current() {
    // The application object must exist by now, as the platform name is read from it; afterwards
    // the stored value answers.
    if (!chosen) Choose();
    return *chosen;
}

void TDisplayServer::Forget() { chosen.reset(); }

std::unique_ptr<TWindowDriver> TDisplayServer::WindowDriver(QWidget& window) {
    switch (Current()) {
        case TKind::kX:
            // When Make gives no driver, the break leads to the toolkit's own driver below, so the
            // caller gets one in any case.
            if (auto driver = TXWindowDriver::Make(window)) return driver;
            break;
        case TKind::kWayland: return std::make_unique<TWaylandWindowDriver>(window);
        case TKind::kOther: break;
    }
    return std::make_unique<TToolkitWindowDriver>(window);
}
