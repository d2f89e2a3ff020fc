// SPDX-License-Identifier: MIT
/* Preloaded into a Wayland client (Qt's Wayland platform, or a bare client):
 * writes a line to $PRESENT_PROBE_LOG (monotonic seconds, event, number,
 * surface id) for each request that shapes what the compositor shows, then
 * sends the request:
 *   toplevel 0 S      surface S becomes a window (xdg_wm_base.get_xdg_surface)
 *   sub P S           surface S becomes a subsurface of P
 *   commit N S        S committed with a buffer attached since its last
 *                     commit; N the pixels it marked damaged
 *   commit0 N S       S committed without a new buffer
 * Every request of libwayland-client passes through
 * wl_proxy_marshal_array_flags, which the library itself calls through its
 * procedure linkage table, so interposing it sees them all. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <wayland-client-core.h>

static FILE* out;

static void note(const char* what, long number, unsigned id) {
    if (out == NULL) {
        const char* path = getenv("PRESENT_PROBE_LOG");
        out = path ? fopen(path, "w") : stderr;
        if (out == NULL) out = stderr;
    }
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    fprintf(out, "%ld.%09ld %s %ld %u\n", (long)ts.tv_sec, ts.tv_nsec, what, number, id);
    fflush(out);
}

enum { kSurfaces = 65536 };
static unsigned char attached[kSurfaces];
static long damaged[kSurfaces];

typedef struct wl_proxy* (*marshal_t)(struct wl_proxy*, uint32_t, const struct wl_interface*,
                                      uint32_t, uint32_t, union wl_argument*);

static unsigned id_of(struct wl_object* object) {
    return object ? wl_proxy_get_id((struct wl_proxy*)(void*)object) : 0;
}

struct wl_proxy* wl_proxy_marshal_array_flags(struct wl_proxy* proxy, uint32_t opcode,
                                              const struct wl_interface* interface,
                                              uint32_t version, uint32_t flags,
                                              union wl_argument* args) {
    static marshal_t real;
    if (real == NULL) {
        void* symbol = dlsym(RTLD_NEXT, "wl_proxy_marshal_array_flags");
        if (symbol == NULL) abort();
        memcpy(&real, &symbol, sizeof real);
    }
    const char* cls = wl_proxy_get_class(proxy);
    const unsigned id = wl_proxy_get_id(proxy) % kSurfaces;
    if (strcmp(cls, "wl_surface") == 0) {
        if (opcode == 1) {  // attach
            attached[id] = args[0].o != NULL;
        } else if (opcode == 2 || opcode == 9) {  // damage, damage_buffer
            damaged[id] += (long)args[2].i * args[3].i;
        } else if (opcode == 6) {  // commit
            note(attached[id] ? "commit" : "commit0", damaged[id], id);
            attached[id] = 0;
            damaged[id] = 0;
        }
    } else if (strcmp(cls, "wl_subcompositor") == 0 && opcode == 1) {
        note("sub", (long)id_of(args[2].o), id_of(args[1].o));
    } else if (strcmp(cls, "xdg_wm_base") == 0 && opcode == 2) {
        note("toplevel", 0, id_of(args[1].o));
    }
    return real(proxy, opcode, interface, version, flags, args);
}
