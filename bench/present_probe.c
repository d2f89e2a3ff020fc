// SPDX-License-Identifier: MIT
/* Preloaded into a program under X (Qt through xcb, or Xlib): writes a line
 * to $PRESENT_PROBE_LOG (monotonic seconds, event, pixels) each time the
 * program maps a window ("map") or hands pixels to the X server ("shm_put",
 * "put", or "copy" from a server-side picture), with the window's id,
 * then calls the real function. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

// Defines functions under the same names as the X client libraries' own, so that in a preloaded
// library the dynamic linker binds the program's calls here first. Each wrapper looks up the real
// function on its first call through REAL and next, logs through note_on, then forwards its
// arguments unchanged and returns the real result. The time logged is therefore that of the
// request, taken before the library has handled it. No X headers are included, so the cookie and
// the function types are declared by hand and must match the libraries' binary interface.
typedef struct {
    unsigned int sequence;
} cookie_t;

// The log is opened on the first event and kept open, and "w" empties an earlier one. With the
// variable unset, or a path that cannot be opened, lines go to stderr.
static void note_on(const char* what, long pixels, unsigned long drawable) {
    static FILE* out;
    if (out == NULL) {
        const char* path = getenv("PRESENT_PROBE_LOG");
        out = path ? fopen(path, "w") : stderr;
        if (out == NULL) out = stderr;
    }
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Nanoseconds are padded to nine digits so that the stamp reads as a decimal number: 5 s and
    // 42 ns gives 5.000000042, where an unpadded 5.42 would be wrong.
    fprintf(out, "%ld.%09ld %s %ld %lu\n", (long)ts.tv_sec, ts.tv_nsec, what, pixels, drawable);
    // Flushed line by line, so that events already noted survive if the program is killed.
    fflush(out);
}

/* The real definition of `name`. Qt loads its X plugin privately, so the
 * libraries it brings may not be in the global scope: ask them directly. */
static void* next(const char* name) {
    // RTLD_NEXT searches only the objects after this one, so it cannot return the wrapper itself,
    // which would then call itself without end.
    void* symbol = dlsym(RTLD_NEXT, name);
    const char* libraries[] = {"libxcb.so.1", "libxcb-shm.so.0", "libX11.so.6", "libXext.so.6"};
    for (int i = 0; symbol == NULL && i < 4; ++i) {
        // RTLD_NOLOAD gives a handle only to a library already in the process; loading it is the
        // fallback. Handles stay open, since the symbol found is kept for later calls.
        void* library = dlopen(libraries[i], RTLD_LAZY | RTLD_NOLOAD);
        if (library == NULL) library = dlopen(libraries[i], RTLD_LAZY);
        if (library != NULL) symbol = dlsym(library, name);
    }
    if (symbol == NULL) abort();
    return symbol;
}

// Each expansion has its own static pointer, so the lookup runs once per wrapper. The pointer is
// copied with memcpy because ISO C defines no conversion from an object pointer to a function
// pointer.
#define REAL(name, type)                     \
    static type real;                        \
    if (real == NULL) {                      \
        void* symbol = next(name);           \
        memcpy(&real, &symbol, sizeof real); \
    }

typedef cookie_t (*map_window_t)(void*, uint32_t);
typedef cookie_t (*shm_put_image_t)(void*, uint32_t, uint32_t, uint16_t, uint16_t, uint16_t,
                                    uint16_t, uint16_t, uint16_t, int16_t, int16_t, uint8_t,
                                    uint8_t, uint8_t, uint32_t, uint32_t);
typedef cookie_t (*put_image_t)(void*, uint8_t, uint32_t, uint32_t, uint16_t, uint16_t, int16_t,
                                int16_t, uint8_t, uint8_t, uint32_t, const uint8_t*);
typedef cookie_t (*copy_area_t)(void*, uint32_t, uint32_t, uint32_t, int16_t, int16_t, int16_t,
                                int16_t, uint16_t, uint16_t);

cookie_t xcb_map_window(void* c, uint32_t window) {
    REAL("xcb_map_window", map_window_t)
    note_on("map", 0, window);
    return real(c, window);
}

// Counts the part sent, not the whole shared image: 120 x 100 out of 471 x 311 logs 12000.
cookie_t xcb_shm_put_image(void* c, uint32_t drawable, uint32_t gc, uint16_t total_width,
                           uint16_t total_height, uint16_t src_x, uint16_t src_y,
                           uint16_t src_width, uint16_t src_height, int16_t dst_x, int16_t dst_y,
                           uint8_t depth, uint8_t format, uint8_t send_event, uint32_t shmseg,
                           uint32_t offset) {
    REAL("xcb_shm_put_image", shm_put_image_t)
    note_on("shm_put", (long)src_width * src_height, drawable);
    return real(c, drawable, gc, total_width, total_height, src_x, src_y, src_width, src_height,
                dst_x, dst_y, depth, format, send_event, shmseg, offset);
}

cookie_t xcb_put_image(void* c, uint8_t format, uint32_t drawable, uint32_t gc, uint16_t width,
                       uint16_t height, int16_t dst_x, int16_t dst_y, uint8_t left_pad,
                       uint8_t depth, uint32_t data_len, const uint8_t* data) {
    REAL("xcb_put_image", put_image_t)
    note_on("put", (long)width * height, drawable);
    return real(c, format, drawable, gc, width, height, dst_x, dst_y, left_pad, depth, data_len,
                data);
}

// The window id logged is the destination's; the source is not recorded.
cookie_t xcb_copy_area(void* c, uint32_t src, uint32_t dst, uint32_t gc, int16_t src_x,
                       int16_t src_y, int16_t dst_x, int16_t dst_y, uint16_t width,
                       uint16_t height) {
    REAL("xcb_copy_area", copy_area_t)
    note_on("copy", (long)width * height, dst);
    return real(c, src, dst, gc, src_x, src_y, dst_x, dst_y, width, height);
}

/* Xlib's own requests do not go through the xcb functions above. */
typedef int (*x_map_window_t)(void*, unsigned long);
typedef int (*x_shm_put_image_t)(void*, unsigned long, void*, void*, int, int, int, int, unsigned,
                                 unsigned, int);
typedef int (*x_put_image_t)(void*, unsigned long, void*, void*, int, int, int, int, unsigned,
                             unsigned);

// Xlib ids are unsigned long, which is why note_on takes that type; xcb's 32-bit ids widen to it.
int XMapWindow(void* display, unsigned long window) {
    REAL("XMapWindow", x_map_window_t)
    note_on("map", 0, window);
    return real(display, window);
}

int XShmPutImage(void* display, unsigned long drawable, void* gc, void* image, int src_x, int src_y,
                 int dst_x, int dst_y, unsigned width, unsigned height, int send_event) {
    REAL("XShmPutImage", x_shm_put_image_t)
    note_on("shm_put", (long)width * height, drawable);
    return real(display, drawable, gc, image, src_x, src_y, dst_x, dst_y, width, height,
                send_event);
}

int XPutImage(void* display, unsigned long drawable, void* gc, void* image, int src_x, int src_y,
              int dst_x, int dst_y, unsigned width, unsigned height) {
    REAL("XPutImage", x_put_image_t)
    note_on("put", (long)width * height, drawable);
    return real(display, drawable, gc, image, src_x, src_y, dst_x, dst_y, width, height);
}
