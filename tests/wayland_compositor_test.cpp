// SPDX-License-Identifier: MIT
// What the program learns of a compositor, asked of a small compositor of
// the test's own on the other end of a socket pair: what it says of
// toplevels at xdg-shell 5 and later, nothing below, and nothing either
// when it never answers; the probe's toplevel taken apart in order and
// never given a buffer. On real compositors: tests/e2e/wayland_frame.py.
#include "platform/toolkit/wayland/WaylandCompositor.h"

#include <wayland-client.h>
#include <wayland-server.h>
#include <xdg-shell-server-protocol.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// The compositor: xdg_wm_base at `version`, configuring a toplevel at its
// first commit (or never) after its capabilities (from 5 on), and pinging
// at each new xdg_surface.
class FakeCompositor {
public:
    // The test cases fill this by position, as in {5, true, {}}, so the order of the fields
    // matters; what a case leaves out keeps its default.
    struct Setup {
        uint32_t version = 5;
        bool configure = true;
        std::vector<uint32_t> caps;
        bool kde = false;  // a global of kwin's besides, by name
    };
    // What the client did.
    struct Seen {
        uint32_t boundAt = 0;  // xdg_wm_base's version as bound; 0 if never
        int toplevels = 0;
        // Set by any attach request, one with a null buffer included.
        bool buffer = false;  // a buffer attached
        bool ponged = false;
        std::vector<std::string> destroyed;  // in order
    };

    // Everything is set up on the test's thread and the loop thread starts last, so the globals
    // exist before the client's first request is read. From then on the loop thread alone handles
    // the server's display, until Stop.
    explicit FakeCompositor(const Setup& setup) : setup_(setup) {
        display_ = wl_display_create();
        wl_global_create(display_, &wl_compositor_interface, 4, this, BindCompositor);
        // A later shell than the protocol file's: its interface, numbered so.
        base_ = xdg_wm_base_interface;
        // libwayland refuses a global whose version is above its interface's, so a copy is raised:
        // for a setup of 7, a smaller version in the header becomes 7. The copy is a member
        // because the display keeps a pointer to it.
        base_.version = std::max(base_.version, int(setup.version));
        wl_global_create(display_, &base_, int(setup.version), this, BindBase);
        wl_global_create(display_, &wl_seat_interface, 1, this,
                         [](wl_client*, void*, uint32_t, uint32_t) {});
        static const wl_interface kKde = {"org_kde_kwin_blur_manager", 1, 0, nullptr, 0, nullptr};
        if (setup.kde)
            wl_global_create(display_, &kKde, 1, this,
                             [](wl_client*, void*, uint32_t, uint32_t) {});
        int fds[2];
        socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds);
        // Each end passes to an owner that closes it: fds[1] to the server's client, fds[0] to the
        // client's display. Connecting to an fd waits for no answer, so it can come before the
        // loop runs.
        wl_client_create(display_, fds[1]);
        client_ = wl_display_connect_to_fd(fds[0]);
        thread_ = std::thread([this] {
            wl_event_loop* loop = wl_display_get_event_loop(display_);
            while (!stop_) {
                // The 10 ms limit lets the loop see stop_ even when no request comes. Events are
                // only buffered when sent, hence the flush after each dispatch.
                wl_event_loop_dispatch(loop, 10);
                wl_display_flush_clients(display_);
            }
        });
    }
    // The loop has to be joined before the display is touched from here, and the clients destroyed
    // before their display. Resources that go this way are not recorded in seen_, as only the
    // client's own destroy requests reach Gone.
    ~FakeCompositor() {
        Stop();
        wl_display_disconnect(client_);
        wl_display_destroy_clients(display_);
        wl_display_destroy(display_);
    }
    // The globals and the thread hold this object's address, so it must stay where it is.
    FakeCompositor(const FakeCompositor&) = delete;
    FakeCompositor& operator=(const FakeCompositor&) = delete;

    wl_display* Client() const { return client_; }
    // Once the requests sent so far are handled.
    const Seen& Done() {
        // Requests are handled in order, so the roundtrip's answer proves that the earlier ones
        // were handled. It needs the loop running, so Stop comes after it and Done can be called
        // only once. Joining the thread then makes the plain fields of seen_ readable here.
        wl_display_roundtrip(client_);
        Stop();
        return seen_;
    }

private:
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }

    static FakeCompositor* Of(wl_resource* resource) {
        return static_cast<FakeCompositor*>(wl_resource_get_user_data(resource));
    }
    // Called from the destroy handlers: on such a request the server has to destroy the resource
    // itself.
    void Gone(const char* what, wl_resource* resource) {
        seen_.destroyed.emplace_back(what);
        wl_resource_destroy(resource);
    }

    static void BindCompositor(wl_client* client, void* data, uint32_t version, uint32_t id) {
        // With the struct keyword the name is the table of request handlers; without it, the
        // wl_interface object that describes the protocol. Handlers not filled in stay null, so
        // the client may send only the requests given here.
        static const struct wl_compositor_interface kImpl = [] {
            struct wl_compositor_interface impl {};
            impl.create_surface = [](wl_client* c, wl_resource* r, uint32_t surfaceId) {
                wl_resource* surface = wl_resource_create(c, &wl_surface_interface,
                                                          wl_resource_get_version(r), surfaceId);
                wl_resource_set_implementation(surface, &kSurface, Of(r), nullptr);
            };
            return impl;
        }();
        wl_resource* resource =
            wl_resource_create(client, &wl_compositor_interface, int(version), id);
        wl_resource_set_implementation(resource, &kImpl, data, nullptr);
    }

    static void BindBase(wl_client* client, void* data, uint32_t version, uint32_t id) {
        static const struct xdg_wm_base_interface kImpl = [] {
            struct xdg_wm_base_interface impl {};
            impl.destroy = [](wl_client*, wl_resource* r) { Of(r)->Gone("xdg_wm_base", r); };
            impl.get_xdg_surface = [](wl_client* c, wl_resource* r, uint32_t shellId,
                                      wl_resource*) {
                // The version passes from the bind through the shell to the toplevel, where
                // Committed reads it.
                wl_resource* shell = wl_resource_create(c, &xdg_surface_interface,
                                                        wl_resource_get_version(r), shellId);
                wl_resource_set_implementation(shell, &kShell, Of(r), nullptr);
                Of(r)->shell_ = shell;
                // Sent ahead of any configure for this shell, so a client waiting for the
                // configure meets the ping on the way. The pong counts only if it returns the same
                // serial.
                xdg_wm_base_send_ping(r, 77);
            };
            impl.pong = [](wl_client*, wl_resource* r, uint32_t serial) {
                if (serial == 77) Of(r)->seen_.ponged = true;
            };
            return impl;
        }();
        auto* self = static_cast<FakeCompositor*>(data);
        self->seen_.boundAt = version;
        wl_resource* resource =
            wl_resource_create(client, &xdg_wm_base_interface, int(version), id);
        wl_resource_set_implementation(resource, &kImpl, data, nullptr);
    }

    // libwayland keeps the pointers to these tables, so they must outlive every resource; as
    // statics they do.
    static const struct wl_surface_interface kSurface;
    static const struct xdg_surface_interface kShell;
    static const struct xdg_toplevel_interface kToplevel;

    // The first commit of a toplevel: its capabilities, then its configure.
    void Committed() {
        // Nothing goes out if the setup wants silence, if the commit comes before the toplevel
        // exists or after it is gone, or if a configure was already sent.
        if (!setup_.configure || toplevel_ == nullptr || configured_) return;
        configured_ = true;
        if (wl_resource_get_version(toplevel_) >= 5) {
            wl_array caps{};
            wl_array_init(&caps);
            for (uint32_t cap : setup_.caps)
                *static_cast<uint32_t*>(wl_array_add(&caps, sizeof cap)) = cap;
            xdg_toplevel_send_wm_capabilities(toplevel_, &caps);
            wl_array_release(&caps);
        }
        wl_array states{};
        wl_array_init(&states);
        // A size of 0 by 0 leaves the choice to the client. The xdg_surface's configure closes the
        // batch, so it goes last.
        xdg_toplevel_send_configure(toplevel_, 0, 0, &states);
        xdg_surface_send_configure(shell_, 1);
    }

    Setup setup_;
    Seen seen_;
    wl_interface base_{};
    wl_display* display_ = nullptr;
    wl_display* client_ = nullptr;
    wl_resource* shell_ = nullptr;
    wl_resource* toplevel_ = nullptr;
    bool configured_ = false;
    // Set on the test's thread while the loop reads it. The other fields need no atomics, being
    // handed over by the thread's start and join.
    std::atomic<bool> stop_ = false;
    std::thread thread_;
};

const struct wl_surface_interface FakeCompositor::kSurface = [] {
    struct wl_surface_interface impl {};
    impl.destroy = [](wl_client*, wl_resource* r) { Of(r)->Gone("wl_surface", r); };
    impl.attach = [](wl_client*, wl_resource* r, wl_resource*, int32_t, int32_t) {
        Of(r)->seen_.buffer = true;
    };
    impl.commit = [](wl_client*, wl_resource* r) { Of(r)->Committed(); };
    return impl;
}();

const struct xdg_surface_interface FakeCompositor::kShell = [] {
    struct xdg_surface_interface impl {};
    impl.destroy = [](wl_client*, wl_resource* r) { Of(r)->Gone("xdg_surface", r); };
    impl.get_toplevel = [](wl_client* c, wl_resource* r, uint32_t id) {
        wl_resource* toplevel =
            wl_resource_create(c, &xdg_toplevel_interface, wl_resource_get_version(r), id);
        wl_resource_set_implementation(toplevel, &kToplevel, Of(r), nullptr);
        Of(r)->toplevel_ = toplevel;
        ++Of(r)->seen_.toplevels;
    };
    // Takes any serial; the handler has to exist because a client may acknowledge the configure.
    impl.ack_configure = [](wl_client*, wl_resource*, uint32_t) {};
    return impl;
}();

const struct xdg_toplevel_interface FakeCompositor::kToplevel = [] {
    struct xdg_toplevel_interface impl {};
    impl.destroy = [](wl_client*, wl_resource* r) {
        // Cleared so that a later commit sends no events to a destroyed resource.
        Of(r)->toplevel_ = nullptr;
        Of(r)->Gone("xdg_toplevel", r);
    };
    return impl;
}();

using Caps = TWaylandToplevelCaps;

}  // namespace

TEST(WaylandCompositorTest, ToldWhatTheCompositorSaysOfToplevels) {
    struct Case {
        const char* what;
        FakeCompositor::Setup setup;
        uint32_t boundAt;
        // Empty means that nothing was told; Caps{} means that the compositor answered and named
        // no capability.
        std::optional<Caps> told;
    };
    const std::vector<Case> cases = {
        {"all four",
         {5,
          true,
          {XDG_TOPLEVEL_WM_CAPABILITIES_WINDOW_MENU, XDG_TOPLEVEL_WM_CAPABILITIES_MAXIMIZE,
           XDG_TOPLEVEL_WM_CAPABILITIES_FULLSCREEN, XDG_TOPLEVEL_WM_CAPABILITIES_MINIMIZE}},
         5,
         Caps{true, true, true, true}},
        {"no window menu, no minimising",
         {5,
          true,
          {XDG_TOPLEVEL_WM_CAPABILITIES_MAXIMIZE, XDG_TOPLEVEL_WM_CAPABILITIES_FULLSCREEN}},
         5,
         Caps{false, true, true, false}},
        {"none at all", {5, true, {}}, 5, Caps{}},
        {"a later protocol's value among them",
         {5, true, {XDG_TOPLEVEL_WM_CAPABILITIES_WINDOW_MENU, 99}},
         5,
         Caps{true, false, false, false}},
        {"a later shell, bound at 5",
         {7, true, {XDG_TOPLEVEL_WM_CAPABILITIES_MINIMIZE}},
         5,
         Caps{false, false, false, true}},
        {"below 5: nothing asked", {4, true, {XDG_TOPLEVEL_WM_CAPABILITIES_WINDOW_MENU}}, 0, {}},
        {"below 5, known by name", {4, true, {}, true}, 0, {}},
        {"no configure in time", {5, false, {XDG_TOPLEVEL_WM_CAPABILITIES_WINDOW_MENU}}, 5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeCompositor compositor(c.setup);
        const TWaylandOffer offer = TWaylandCompositor::Read(compositor.Client(), 300);
        const FakeCompositor::Seen& seen = compositor.Done();
        EXPECT_TRUE(offer.seat);
        EXPECT_EQ(offer.namedMenu, c.setup.kde);
        // The version offered, not the one bound: the case with 7 expects 7 here and 5 in boundAt.
        EXPECT_EQ(offer.wmBaseVersion, c.setup.version);
        ASSERT_EQ(offer.told.has_value(), c.told.has_value());
        if (c.told) {
            EXPECT_EQ(*offer.told, *c.told);
        }
        EXPECT_EQ(seen.boundAt, c.boundAt);
        if (c.boundAt == 0) {
            EXPECT_EQ(seen.toplevels, 0);
            continue;
        }
        // One toplevel that never shows, taken apart role first, the shell
        // last; its ping answered.
        EXPECT_EQ(seen.toplevels, 1);
        EXPECT_FALSE(seen.buffer);
        EXPECT_TRUE(seen.ponged);
        // The whole list is compared, so a missing or repeated destroy fails as well as a wrong
        // order. The case without a configure has to clean up the same way.
        EXPECT_EQ(seen.destroyed, (std::vector<std::string>{"xdg_toplevel", "xdg_surface",
                                                            "wl_surface", "xdg_wm_base"}));
    }
}

TEST(WaylandCompositorTest, ACompositorThatNeverAnswersTellsNothing) {
    // Nobody serves fds[1], but it stays open until the end, so the client meets silence and not a
    // closed connection.
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    wl_display* display = wl_display_connect_to_fd(fds[0]);
    ASSERT_NE(display, nullptr);
    const TWaylandOffer offer = TWaylandCompositor::Read(display, 200);
    EXPECT_FALSE(offer.seat);
    EXPECT_EQ(offer.wmBaseVersion, 0u);
    EXPECT_FALSE(offer.told.has_value());
    // Disconnecting closes fds[0] too; fds[1] was handed to nobody, so the test closes it itself.
    wl_display_disconnect(display);
    close(fds[1]);
}
