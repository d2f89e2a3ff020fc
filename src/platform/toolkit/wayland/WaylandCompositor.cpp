// SPDX-License-Identifier: MIT
#include "platform/toolkit/wayland/WaylandCompositor.h"

#include <qpa/qplatformnativeinterface.h>
#include <QGuiApplication>

#include <wayland-client.h>
#include <xdg-shell-client-protocol.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include <poll.h>

namespace {

using Clock = std::chrono::steady_clock;

// What the registry and our toplevel tell, as they tell it.
struct Heard {
    TWaylandOffer offer;
    uint32_t wmBase = 0, compositor = 0;  // the globals' names; 0 for none
    bool roundTripped = false;
    bool configured = false;
    TWaylandToplevelCaps caps;
    bool capsTold = false;
};

void Global(void* data, wl_registry*, uint32_t name, const char* interface, uint32_t version) {
    auto* heard = static_cast<Heard*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0) heard->offer.seat = true;
    if (TWaylandCompositor::NamesWindowMenu(interface)) heard->offer.namedMenu = true;
    if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
        heard->wmBase = name;
        heard->offer.wmBaseVersion = version;
    }
    if (std::strcmp(interface, wl_compositor_interface.name) == 0) heard->compositor = name;
}

void GlobalGone(void*, wl_registry*, uint32_t) {}

constexpr wl_registry_listener kRegistry = {Global, GlobalGone};

void Done(void* data, wl_callback*, uint32_t) { static_cast<Heard*>(data)->roundTripped = true; }

constexpr wl_callback_listener kCallback = {Done};

// The listeners are filled member by member: a newer protocol file's
// struct has more events, which a binding at version 5 never receives.
const xdg_wm_base_listener kWmBase = [] {
    xdg_wm_base_listener listener{};
    listener.ping = [](void*, xdg_wm_base* base, uint32_t serial) {
        xdg_wm_base_pong(base, serial);
    };
    return listener;
}();

const xdg_surface_listener kSurface = [] {
    xdg_surface_listener listener{};
    listener.configure = [](void* data, xdg_surface*, uint32_t) {
        static_cast<Heard*>(data)->configured = true;
    };
    return listener;
}();

const xdg_toplevel_listener kToplevel = [] {
    xdg_toplevel_listener listener{};
    listener.configure = [](void*, xdg_toplevel*, int32_t, int32_t, wl_array*) {};
    listener.close = [](void*, xdg_toplevel*) {};
    listener.configure_bounds = [](void*, xdg_toplevel*, int32_t, int32_t) {};
    listener.wm_capabilities = [](void* data, xdg_toplevel*, wl_array* capabilities) {
        auto* heard = static_cast<Heard*>(data);
        heard->capsTold = true;
        const auto* each = static_cast<const uint32_t*>(capabilities->data);
        for (size_t i = 0; i < capabilities->size / sizeof(uint32_t); ++i) {
            switch (each[i]) {
                case XDG_TOPLEVEL_WM_CAPABILITIES_WINDOW_MENU: heard->caps.windowMenu = true; break;
                case XDG_TOPLEVEL_WM_CAPABILITIES_MAXIMIZE: heard->caps.maximise = true; break;
                case XDG_TOPLEVEL_WM_CAPABILITIES_FULLSCREEN: heard->caps.fullScreen = true; break;
                case XDG_TOPLEVEL_WM_CAPABILITIES_MINIMIZE: heard->caps.minimise = true; break;
                default: break;  // a later protocol's
            }
        }
    };
    return listener;
}();

// Dispatches our queue until `done` or `end`: false when the time ran out
// or the connection failed. The toolkit's thread reads the same socket;
// libwayland's prepare-read protocol lets both wait on it, each event then
// going to its own queue.
template <typename Done>
bool DispatchUntil(wl_display* display, wl_event_queue* queue, Done done, Clock::time_point end) {
    for (;;) {
        if (wl_display_dispatch_queue_pending(display, queue) < 0) return false;
        if (done()) return true;
        if (wl_display_prepare_read_queue(display, queue) != 0) continue;  // events came meanwhile
        // A full socket takes the rest of the requests once it drains.
        const int flushed = wl_display_flush(display);
        if (flushed < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display);
            return false;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now());
        if (left.count() <= 0) {
            wl_display_cancel_read(display);
            return false;
        }
        pollfd fd = {wl_display_get_fd(display), short(POLLIN | (flushed < 0 ? POLLOUT : 0)), 0};
        if (poll(&fd, 1, int(left.count())) <= 0 ||
            (fd.revents & (POLLIN | POLLERR | POLLHUP)) == 0) {
            wl_display_cancel_read(display);
            continue;  // the time is checked again; EINTR is tried again
        }
        if (wl_display_read_events(display) < 0) return false;
    }
}

// A toplevel that gets no buffer, so that it never shows: the compositor
// sends its capabilities before the first configure, which it sends for the
// initial commit.
void AskToplevel(wl_registry* registry, Heard& heard, wl_display* display, wl_event_queue* queue,
                 Clock::time_point end) {
    auto* base = static_cast<xdg_wm_base*>(
        wl_registry_bind(registry, heard.wmBase, &xdg_wm_base_interface, 5));
    xdg_wm_base_add_listener(base, &kWmBase, nullptr);
    auto* compositor = static_cast<wl_compositor*>(
        wl_registry_bind(registry, heard.compositor, &wl_compositor_interface, 1));
    wl_surface* surface = wl_compositor_create_surface(compositor);
    xdg_surface* shell = xdg_wm_base_get_xdg_surface(base, surface);
    xdg_surface_add_listener(shell, &kSurface, &heard);
    xdg_toplevel* toplevel = xdg_surface_get_toplevel(shell);
    xdg_toplevel_add_listener(toplevel, &kToplevel, &heard);
    wl_surface_commit(surface);
    DispatchUntil(
        display, queue, [&] { return heard.configured; }, end);
    // The role's objects before the surface, and all before the shell.
    xdg_toplevel_destroy(toplevel);
    xdg_surface_destroy(shell);
    wl_surface_destroy(surface);
    wl_compositor_destroy(compositor);
    xdg_wm_base_destroy(base);
    wl_display_flush(display);
    if (heard.configured && heard.capsTold) heard.offer.told = heard.caps;
}

}  // namespace

bool TWaylandCompositor::NamesWindowMenu(const char* interfaceName) {
    return std::strcmp(interfaceName, "gtk_shell1") == 0 ||
           std::strncmp(interfaceName, "org_kde_kwin_", 13) == 0 ||
           std::strncmp(interfaceName, "org_kde_plasma_", 15) == 0;
}

TWaylandOffer TWaylandCompositor::Read(wl_display* display, int answerMs) {
    Heard heard;
    if (display == nullptr || wl_display_get_error(display) != 0) return heard.offer;
    wl_event_queue* queue = wl_display_create_queue(display);
    auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
    wl_registry* registry = wl_display_get_registry(wrapper);
    wl_registry_add_listener(registry, &kRegistry, &heard);
    wl_callback* sync = wl_display_sync(wrapper);
    wl_callback_add_listener(sync, &kCallback, &heard);
    if (DispatchUntil(
            display, queue, [&] { return heard.roundTripped; },
            Clock::now() + std::chrono::milliseconds(answerMs)) &&
        heard.offer.wmBaseVersion >= 5 && heard.compositor != 0)
        AskToplevel(registry, heard, display, queue,
                    Clock::now() + std::chrono::milliseconds(answerMs));
    else if (!heard.roundTripped)
        heard.offer = TWaylandOffer{};  // a partial list says nothing
    wl_callback_destroy(sync);
    wl_registry_destroy(registry);
    wl_proxy_wrapper_destroy(wrapper);
    wl_event_queue_destroy(queue);
    return heard.offer;
}

const TWaylandOffer& TWaylandCompositor::Toolkits() {
    static const TWaylandOffer read = [] {
        QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
        auto* display =
            native != nullptr
                ? static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"))
                : nullptr;
        return Read(display, kAnswerMs);
    }();
    return read;
}
