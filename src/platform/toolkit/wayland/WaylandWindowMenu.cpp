// SPDX-License-Identifier: MIT
#include "platform/toolkit/wayland/WaylandWindowMenu.h"

#include "platform/UserTexts.h"

#include <qpa/qplatformnativeinterface.h>
#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QWidget>
#include <QWindow>

#include <wayland-client.h>

#include <cstring>

namespace {

// xdg_toplevel's request number for show_window_menu(seat, serial, x, y),
// fixed since xdg-shell became stable. Sent by number: the toolkit hands
// out the toplevel's proxy, but its own request for this is private to its
// shell plugin (QWaylandXdgSurface::showWindowMenu, which it sends for its
// own decorations only), and generating the whole protocol for one request
// would add a build dependency.
constexpr uint32_t kShowWindowMenu = 4;

void Global(void* data, wl_registry*, uint32_t, const char* name, uint32_t) {
    auto* globals = static_cast<TWaylandWindowMenu::Globals*>(data);
    if (std::strcmp(name, wl_seat_interface.name) == 0) globals->seat = true;
    if (TWaylandWindowMenu::DrawsWindowMenu(name)) globals->windowMenu = true;
}

void GlobalGone(void*, wl_registry*, uint32_t) {}

constexpr wl_registry_listener kRegistry = {Global, GlobalGone};

}  // namespace

TWaylandWindowMenu::TWaylandWindowMenu(QWidget* window, bool minMax)
    : window_(window), minMax_(minMax) {}

bool TWaylandWindowMenu::DrawsWindowMenu(const char* interfaceName) {
    return std::strcmp(interfaceName, "gtk_shell1") == 0 ||
           std::strncmp(interfaceName, "org_kde_kwin_", 13) == 0 ||
           std::strncmp(interfaceName, "org_kde_plasma_", 15) == 0;
}

TWaylandWindowMenu::Globals TWaylandWindowMenu::ReadGlobals() {
    static const Globals read = [] {
        Globals globals;
        QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
        auto* display =
            native != nullptr
                ? static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"))
                : nullptr;
        if (display == nullptr || wl_display_get_error(display) != 0) return globals;
        // On a queue of our own, so that the toolkit's handlers never see
        // this registry's events.
        wl_event_queue* queue = wl_display_create_queue(display);
        auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
        wl_registry* registry = wl_display_get_registry(wrapper);
        wl_registry_add_listener(registry, &kRegistry, &globals);
        wl_display_roundtrip_queue(display, queue);
        wl_registry_destroy(registry);
        wl_proxy_wrapper_destroy(wrapper);
        wl_event_queue_destroy(queue);
        return globals;
    }();
    return read;
}

void TWaylandWindowMenu::Show(const QPoint& at) {
    if (!AskCompositor(at)) ShowOwn(at);
}

bool TWaylandWindowMenu::AskCompositor(const QPoint& at) {
    const Globals globals = ReadGlobals();
    QWindow* handle = window_->windowHandle();
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    // The toolkit's "wl_seat" and "serial" take its input device as there,
    // which without a seat it is not.
    if (!globals.seat || handle == nullptr || native == nullptr) return false;
    auto* toplevel =
        static_cast<wl_proxy*>(native->nativeResourceForWindow("xdg_toplevel", handle));
    auto* seat = static_cast<wl_proxy*>(native->nativeResourceForIntegration("wl_seat"));
    if (toplevel == nullptr || seat == nullptr) return false;
    const auto serial =
        uint32_t(reinterpret_cast<quintptr>(native->nativeResourceForIntegration("serial")));
    // Asked even where the menu is the program's own: a compositor that
    // does draw one, unrecognised, shows its own beside it rather than none.
    wl_proxy_marshal_flags(toplevel, kShowWindowMenu, nullptr, wl_proxy_get_version(toplevel), 0,
                           seat, serial, int32_t(at.x()), int32_t(at.y()));
    wl_display_flush(static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display")));
    return globals.windowMenu;
}

void TWaylandWindowMenu::ShowOwn(const QPoint& at) {
    if (own_ == nullptr) {
        own_ = new QMenu(window_);  // a popup of the window, placed by it
        own_->setObjectName(QStringLiteral("windowMenu"));
        if (minMax_) {
            QObject::connect(own_->addAction(QString::fromUtf8(msg::kMinimiseBox)),
                             &QAction::triggered, window_, &QWidget::showMinimized);
            QAction* maximise = own_->addAction(QString::fromUtf8(msg::kMaximiseBox));
            QObject::connect(maximise, &QAction::triggered, window_, [this] {
                if (window_->isMaximized())
                    window_->showNormal();
                else
                    window_->showMaximized();
            });
            QObject::connect(own_, &QMenu::aboutToShow, own_, [this, maximise] {
                maximise->setText(QString::fromUtf8(window_->isMaximized() ? msg::kRestoreBox
                                                                           : msg::kMaximiseBox));
            });
            own_->addSeparator();
        }
        // Closing the window as its close box does: the main window's ends
        // the program as its menu's exit does.
        QObject::connect(own_->addAction(QString::fromUtf8(msg::kCloseBox)), &QAction::triggered,
                         window_, &QWidget::close);
    }
    own_->popup(window_->mapToGlobal(at));
}
