// SPDX-License-Identifier: MIT
// The display server, chosen once, and the driver each window gets for it.
#include "platform/toolkit/WindowDriver.h"

#include "platform/toolkit/ClientPresenter.h"
#include "platform/toolkit/ToolkitWindowDriver.h"
#include "platform/toolkit/wayland/WaylandWindowDriver.h"
#include "platform/toolkit/x/XWindowDriver.h"

#include <QByteArray>
#include <QEvent>
#include <QGuiApplication>
#include <QString>
#include <QWidget>

#include <optional>

namespace {
std::optional<TWindowDriver::TServer> chosen;
}  // namespace

// Every Wayland plugin's name begins "wayland" (wayland-egl, wayland-brcm).
TWindowDriver::TServer TWindowDriver::ServerOf(const QString& platform) {
    if (platform == QLatin1String("xcb")) return TServer::kX;
    if (platform.startsWith(QLatin1String("wayland"))) return TServer::kWayland;
    return TServer::kOther;
}

// The toolkit's own name for the platform it started on: what the probe told
// it, else its own choice.
void TWindowDriver::ChooseServer() { chosen = ServerOf(QGuiApplication::platformName()); }

TWindowDriver::TServer TWindowDriver::Server() {
    if (!chosen) ChooseServer();
    return *chosen;
}

void TWindowDriver::ForgetServer() { chosen.reset(); }

std::unique_ptr<TWindowDriver> TWindowDriver::For(QWidget& window) {
    switch (Server()) {
        case TServer::kX:
            if (auto driver = TXWindowDriver::Make(window)) return driver;
            break;
        case TServer::kWayland: return std::make_unique<TWaylandWindowDriver>(window);
        case TServer::kOther: break;
    }
    return std::make_unique<TToolkitWindowDriver>(window);
}

void TWindowDriver::ShowPlaced(const std::function<void()>& show, bool) { show(); }

void TWindowDriver::Event(const QEvent&) {}

void TWindowDriver::NativeEvent(const QByteArray&, void*) {}

void TWindowDriver::BeforeLayout() {}

std::unique_ptr<TClientPresenter> TWindowDriver::Presenter(QWidget&, TSurface&) { return nullptr; }
