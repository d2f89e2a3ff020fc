// SPDX-License-Identifier: MIT
/* The same animation as veltrano's in a bare Wayland client, the floor of
 * presenting on Wayland: a window the size of veltrano's client area, the
 * picture kept in memory of its own and shown from two wl_shm buffers in one
 * memfd pool shared with the compositor. Each tick the changed box is copied
 * into a buffer the compositor does not hold (with what changed since that
 * buffer was last shown), attached with damage_buffer and committed: the
 * wipe of 120 x 100 pixels, the next frame and the 2-pixel ramp line, at
 * 10 Hz. The six frames are read from the current directory. The run starts
 * once the window is first shown, or on SIGUSR1 with --on-signal, and stops
 * by veltrano's rule.
 *     wayland_window [--on-signal] [WIDTH HEIGHT]                          */
#define _GNU_SOURCE
#include "xdg-shell-client-protocol.h"

#include <wayland-client.h>

#include <poll.h>
#include <signal.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/signalfd.h>
#include <time.h>
#include <unistd.h>

#include "bare_wheel.h"

static const box_t nothing = {0, 0, 0, 0};

static struct wl_compositor* compositor;
static struct wl_shm* shm;
static struct xdg_wm_base* wm_base;

static void global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                   uint32_t version) {
    (void)data, (void)version;
    if (strcmp(interface, "wl_compositor") == 0)
        compositor = wl_registry_bind(registry, name, &wl_compositor_interface, 4);
    else if (strcmp(interface, "wl_shm") == 0)
        shm = wl_registry_bind(registry, name, &wl_shm_interface, 1);
    else if (strcmp(interface, "xdg_wm_base") == 0)
        wm_base = wl_registry_bind(registry, name, &xdg_wm_base_interface, 1);
}
static void global_remove(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data, (void)registry, (void)name;
}
static const struct wl_registry_listener registry_listener = {global, global_remove};

static void ping(void* data, struct xdg_wm_base* base, uint32_t serial) {
    (void)data;
    xdg_wm_base_pong(base, serial);
}
static const struct xdg_wm_base_listener wm_base_listener = {ping};

static int configured, closed;
static void surface_configure(void* data, struct xdg_surface* surface, uint32_t serial) {
    (void)data;
    xdg_surface_ack_configure(surface, serial);
    configured = 1;
}
static const struct xdg_surface_listener surface_listener = {surface_configure};

static void toplevel_configure(void* data, struct xdg_toplevel* toplevel, int32_t w, int32_t h,
                               struct wl_array* states) {
    (void)data, (void)toplevel, (void)w, (void)h, (void)states;
}
static void toplevel_close(void* data, struct xdg_toplevel* toplevel) {
    (void)data, (void)toplevel;
    closed = 1;
}
static const struct xdg_toplevel_listener toplevel_listener = {.configure = toplevel_configure,
                                                               .close = toplevel_close};

typedef struct {
    struct wl_buffer* buffer;
    uint32_t* bits;
    int held;    /* by the compositor, from its commit to its release */
    box_t stale; /* what changed since it was last brought up to date */
} buffer_t;
static buffer_t buffers[2];

static void release(void* data, struct wl_buffer* buffer) {
    (void)buffer;
    ((buffer_t*)data)->held = 0;
}
static const struct wl_buffer_listener buffer_listener = {release};

static struct wl_surface* surface;
static box_t unshown; /* changed while both buffers were held */

/* The box changed: into a free buffer with what that buffer lacks, shown. */
static void present(box_t changed) {
    for (int i = 0; i < 2; ++i) buffers[i].stale = unite(buffers[i].stale, changed);
    changed = unite(unshown, changed);
    buffer_t* b = !buffers[0].held ? &buffers[0] : !buffers[1].held ? &buffers[1] : NULL;
    unshown = b == NULL ? changed : nothing;
    if (b == NULL || empty(changed)) return; /* shown once one comes back */
    box_t s = clip(b->stale);
    for (int y = s.top; y < s.bottom; ++y)
        memcpy(b->bits + (ptrdiff_t)y * width + s.left, pixels + (ptrdiff_t)y * width + s.left,
               (size_t)(s.right - s.left) * 4);
    b->stale = nothing;
    b->held = 1;
    wl_surface_attach(surface, b->buffer, 0, 0);
    wl_surface_damage_buffer(surface, changed.left, changed.top, changed.right - changed.left,
                             changed.bottom - changed.top);
    wl_surface_commit(surface);
}

int main(int argc, char** argv) {
    int onSignal = argc > 1 && strcmp(argv[1], "--on-signal") == 0;
    if (argc > 2 + onSignal) width = atoi(argv[1 + onSignal]), height = atoi(argv[2 + onSignal]);
    for (int k = 0; k < 6; ++k) load(k, kFrameFiles[k]);

    sigset_t usr1;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    sigprocmask(SIG_BLOCK, &usr1, NULL);
    int signals = signalfd(-1, &usr1, SFD_CLOEXEC | SFD_NONBLOCK);

    struct wl_display* display = wl_display_connect(NULL);
    if (display == NULL) return 1;
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    wl_display_roundtrip(display);
    if (compositor == NULL || shm == NULL || wm_base == NULL) return 1;
    xdg_wm_base_add_listener(wm_base, &wm_base_listener, NULL);

    pixels = malloc((size_t)width * (size_t)height * 4);
    fill((box_t){0, 0, width, height}, WINDOW_COLOUR);
    const size_t size = (size_t)width * (size_t)height * 4;
    int fd = memfd_create("wayland_window", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, (off_t)(2 * size)) != 0) return 1;
    uint8_t* pool_bits = mmap(NULL, 2 * size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pool_bits == MAP_FAILED) return 1;
    struct wl_shm_pool* pool = wl_shm_create_pool(shm, fd, (int32_t)(2 * size));
    for (int i = 0; i < 2; ++i) {
        buffers[i].bits = (uint32_t*)(void*)(pool_bits + (size_t)i * size);
        buffers[i].buffer = wl_shm_pool_create_buffer(pool, (int32_t)((size_t)i * size), width,
                                                      height, width * 4, WL_SHM_FORMAT_XRGB8888);
        wl_buffer_add_listener(buffers[i].buffer, &buffer_listener, &buffers[i]);
        buffers[i].stale = (box_t){0, 0, width, height};
    }

    surface = wl_compositor_create_surface(compositor);
    struct xdg_surface* xdg = xdg_wm_base_get_xdg_surface(wm_base, surface);
    xdg_surface_add_listener(xdg, &surface_listener, NULL);
    struct xdg_toplevel* toplevel = xdg_surface_get_toplevel(xdg);
    xdg_toplevel_add_listener(toplevel, &toplevel_listener, NULL);
    xdg_toplevel_set_title(toplevel, "wayland");
    /* All opaque: the compositor need not draw what lies beneath. */
    struct wl_region* opaque = wl_compositor_create_region(compositor);
    wl_region_add(opaque, 0, 0, width, height);
    wl_surface_set_opaque_region(surface, opaque);
    wl_region_destroy(opaque);
    wl_surface_commit(surface);
    while (!configured)
        if (wl_display_dispatch(display) < 0) return 1;
    present((box_t){0, 0, width, height});

    int running = 0, start = !onSignal;
    roll_t roll = ROLL_INITIAL;
    double next = 0;
    while (!closed) {
        if (start) {
            start = 0;
            present(roll_start(&roll));
            running = 1;
            next = now() + 0.1;
        }
        /* Read what the compositor sent, then sleep until it sends more or
         * the next tick is due. */
        while (wl_display_prepare_read(display) != 0) wl_display_dispatch_pending(display);
        wl_display_flush(display);
        int timeout = -1;
        if (running) {
            double left = next - now();
            timeout = left > 0 ? (int)(left * 1000 + 0.999) : 0;
        }
        struct pollfd p[2] = {{wl_display_get_fd(display), POLLIN, 0}, {signals, POLLIN, 0}};
        if (poll(p, 2, timeout) > 0 && (p[0].revents & POLLIN)) {
            if (wl_display_read_events(display) < 0) return 1;
        } else {
            wl_display_cancel_read(display);
        }
        if (wl_display_dispatch_pending(display) < 0) return 1;
        if (!empty(unshown)) present(nothing);
        if (p[1].revents & POLLIN) {
            struct signalfd_siginfo info;
            while (read(signals, &info, sizeof info) == (ssize_t)sizeof info) start = !running;
        }
        if (running && now() >= next) {
            next += 0.1;
            box_t changed;
            running = roll_tick(&roll, &changed);
            present(changed);
            wl_display_flush(display);
        }
    }
    return 0;
}
