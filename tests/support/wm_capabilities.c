// SPDX-License-Identifier: MIT
// Says what the compositor on $WAYLAND_DISPLAY tells of toplevels, as a
// plain client of its own hears it, for the end-to-end tests to compare the
// program's window menu with:
//   version N                  xdg_wm_base's version as offered
//   capabilities NAME...       from version 5 on, the capabilities told
//                              (none: the line without names)
// Its toplevel gets no buffer and so never shows. Exit status 1 without a
// compositor or xdg_wm_base.
#include <wayland-client.h>
#include <xdg-shell-client-protocol.h>

#include <stdio.h>
#include <string.h>

// Callbacks run inside main's roundtrip and dispatch calls and leave what they hear in these
// statics, which main then reads and prints. One roundtrip collects the registry's names and the
// offered version; below version 5 that version is all that gets printed. From 5 on, main gives a
// surface the toplevel role, commits it empty and dispatches until a configure arrives. A name of
// 0 means the global was not announced.
static uint32_t base_name, base_version, compositor_name;
static int configured;
static char told[128];

static void global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                   uint32_t version) {
    (void)data, (void)registry;
    if (strcmp(interface, xdg_wm_base_interface.name) == 0)
        base_name = name, base_version = version;
    if (strcmp(interface, wl_compositor_interface.name) == 0) compositor_name = name;
}
static void global_remove(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data, (void)registry, (void)name;
}
static const struct wl_registry_listener registry_listener = {global, global_remove};

static void ping(void* data, struct xdg_wm_base* base, uint32_t serial) {
    (void)data;
    // A compositor may treat a client that leaves pings unanswered as hung, so the serial goes
    // straight back.
    xdg_wm_base_pong(base, serial);
}
static const struct xdg_wm_base_listener base_listener = {ping};

static void surface_configure(void* data, struct xdg_surface* surface, uint32_t serial) {
    (void)data, (void)surface, (void)serial;
    // Ends main's wait. The toplevel's own events come first and this one closes the batch, so the
    // capabilities are already in told.
    configured = 1;
}
static const struct xdg_surface_listener surface_listener = {surface_configure};

static void configure(void* data, struct xdg_toplevel* toplevel, int32_t w, int32_t h,
                      struct wl_array* states) {
    (void)data, (void)toplevel, (void)w, (void)h, (void)states;
}
static void close_toplevel(void* data, struct xdg_toplevel* toplevel) {
    (void)data, (void)toplevel;
}
static void bounds(void* data, struct xdg_toplevel* toplevel, int32_t w, int32_t h) {
    (void)data, (void)toplevel, (void)w, (void)h;
}
static void capabilities(void* data, struct xdg_toplevel* toplevel, struct wl_array* caps) {
    // Indexed by the protocol's capability value, which starts at 1; the empty string only fills
    // slot 0. Values 1 and 3 give "capabilities window_menu fullscreen", while 0 or a value past 4
    // adds nothing.
    static const char* const names[] = {"", "window_menu", "maximize", "fullscreen", "minimize"};
    (void)data, (void)toplevel;
    // Starts the line afresh, so a later event replaces an earlier one instead of adding to it.
    strcpy(told, "capabilities");
    const uint32_t* cap = NULL;
    wl_array_for_each(cap, caps) {
        if (*cap < sizeof names / sizeof names[0] && *cap > 0) {
            strcat(told, " ");
            strcat(told, names[*cap]);
        }
    }
}
static const struct xdg_toplevel_listener toplevel_listener = {configure, close_toplevel, bounds,
                                                               capabilities};

int main(void) {
    struct wl_display* display = wl_display_connect(NULL);
    if (display == NULL) return 1;
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    wl_display_roundtrip(display);
    if (base_name == 0 || compositor_name == 0) return 1;
    printf("version %u\n", base_version);
    if (base_version >= 5) {
        // Bound at 5 even when more is offered: the toplevel listener's handlers go up to
        // wm_capabilities, the event that version 5 added.
        struct xdg_wm_base* base = wl_registry_bind(registry, base_name, &xdg_wm_base_interface, 5);
        xdg_wm_base_add_listener(base, &base_listener, NULL);
        struct wl_compositor* compositor =
            wl_registry_bind(registry, compositor_name, &wl_compositor_interface, 1);
        struct wl_surface* surface = wl_compositor_create_surface(compositor);
        struct xdg_surface* shell = xdg_wm_base_get_xdg_surface(base, surface);
        xdg_surface_add_listener(shell, &surface_listener, NULL);
        struct xdg_toplevel* toplevel = xdg_surface_get_toplevel(shell);
        xdg_toplevel_add_listener(toplevel, &toplevel_listener, NULL);
        // A commit without a buffer asks for the first configure. The listeners are attached by
        // now, ahead of any dispatch that could deliver it.
        wl_surface_commit(surface);
        while (!configured && wl_display_dispatch(display) >= 0) {
        }
        printf("%s\n", told);
        // The role object goes first, then its xdg_surface, then the wl_surface; xdg_wm_base must
        // outlive the xdg_surfaces made from it.
        xdg_toplevel_destroy(toplevel);
        xdg_surface_destroy(shell);
        wl_surface_destroy(surface);
        wl_compositor_destroy(compositor);
        xdg_wm_base_destroy(base);
    }
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return 0;
}
