// SPDX-License-Identifier: MIT
/* The same animation as veltrano's in a bare Xlib program, the floor of
 * presenting on X: a window the size of veltrano's client area, its pixels
 * in a shared-memory image (MIT-SHM), the six frames read from the current
 * directory, and at 10 Hz the wipe of 120 x 100 pixels, the next frame and
 * the 2-pixel ramp line written into the image, then the changed box put to
 * the server. One wake-up a tick. The run starts with a click (or at once
 * without --on-click) and stops by veltrano's rule.
 *     xlib_window [--on-click] [WIDTH HEIGHT]                              */
#include "app/FrameFiles.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <poll.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>

#define WINDOW_COLOUR 0xFFCCCCCCu
#define GREEN 0xFF00AA00u

static int width = 477, height = 311;
static uint32_t* pixels;
static uint32_t frames[6][100 * 100];

/* A 100 x 100 bottom-up 24-bit BMP, as the shipped frames are. */
static void load(int k, const char* name) {
    FILE* f = fopen(name, "rb");
    unsigned char header[54];
    if (f == NULL || fread(header, 1, 54, f) != 54) {
        fprintf(stderr, "cannot read %s\n", name);
        exit(1);
    }
    uint32_t offset = header[10] | header[11] << 8 | header[12] << 16 | (uint32_t)header[13] << 24;
    fseek(f, (long)offset, SEEK_SET);
    unsigned char row[300];
    for (int y = 99; y >= 0; --y) {
        if (fread(row, 1, 300, f) != 300) exit(1);
        for (size_t x = 0; x < 100; ++x)
            frames[k][(size_t)y * 100 + x] =
                0xFF000000u | (uint32_t)row[3 * x + 2] << 16 | row[3 * x + 1] << 8 | row[3 * x];
    }
    fclose(f);
}

typedef struct {
    int left, top, right, bottom;
} box_t;

static box_t clip(box_t b) {
    if (b.left < 0) b.left = 0;
    if (b.top < 0) b.top = 0;
    if (b.right > width) b.right = width;
    if (b.bottom > height) b.bottom = height;
    return b;
}

static box_t unite(box_t a, box_t b) {
    box_t u = {a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top,
               a.right > b.right ? a.right : b.right, a.bottom > b.bottom ? a.bottom : b.bottom};
    return u;
}

static void fill(box_t b, uint32_t colour) {
    b = clip(b);
    for (int y = b.top; y < b.bottom; ++y)
        for (int x = b.left; x < b.right; ++x) pixels[y * width + x] = colour;
}

static void draw(int k, int left, int top) {
    box_t b = clip((box_t){left, top, left + 100, top + 100});
    for (int y = b.top; y < b.bottom; ++y)
        memcpy(pixels + (ptrdiff_t)y * width + b.left,
               frames[k] + (ptrdiff_t)(y - top) * 100 + (b.left - left),
               (size_t)(b.right - b.left) * 4);
}

/* The ramp, one pixel up for every four right, 2 pixels thick. */
static box_t ramp(void) {
    int x1 = width - 20;
    for (int x = 20; x <= x1 && x < width; ++x) {
        int y = 320 - (x - 20) / 4;
        for (int t = -1; t <= 0; ++t)
            if (y + t >= 0 && y + t < height) pixels[(y + t) * width + x] = GREEN;
    }
    return (box_t){20, 320 - (x1 - 20) / 4 - 1, x1 + 1, 321};
}

static double now(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
    int onClick = argc > 1 && strcmp(argv[1], "--on-click") == 0;
    if (argc > 2 + onClick) width = atoi(argv[1 + onClick]), height = atoi(argv[2 + onClick]);
    for (int k = 0; k < 6; ++k) load(k, kFrameFiles[k]);

    Display* display = XOpenDisplay(NULL);
    if (display == NULL || !XShmQueryExtension(display)) return 1;
    int screen = DefaultScreen(display);
    Visual* visual = DefaultVisual(display, screen);
    XShmSegmentInfo shm;
    XImage* image = XShmCreateImage(display, visual, (unsigned)DefaultDepth(display, screen),
                                    ZPixmap, NULL, &shm, (unsigned)width, (unsigned)height);
    shm.shmid =
        shmget(IPC_PRIVATE, (size_t)image->bytes_per_line * (size_t)height, IPC_CREAT | 0600);
    shm.shmaddr = image->data = shmat(shm.shmid, NULL, 0);
    shm.readOnly = True;
    XShmAttach(display, &shm);
    XSync(display, False);
    shmctl(shm.shmid, IPC_RMID, NULL);
    pixels = (uint32_t*)(void*)image->data;
    fill((box_t){0, 0, width, height}, WINDOW_COLOUR);

    Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 382, 177,
                                        (unsigned)width, (unsigned)height, 0, 0, 0);
    XStoreName(display, window, "xlib");
    XSelectInput(display, window, ExposureMask | ButtonPressMask);
    Atom close = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &close, 1);
    GC gc = XCreateGC(display, window, 0, NULL);
    XSetGraphicsExposures(display, gc, False);
    XMapWindow(display, window);
    XFlush(display);

    int running = 0, startWhenShown = !onClick, start = 0, frame = 0, rollX = 0, rollY = 0;
    box_t wipe = {20, 20, 130, 130};
    double next = 0;
    for (;;) {
        while (XPending(display)) {
            XEvent e;
            XNextEvent(display, &e);
            if (e.type == Expose) {
                XShmPutImage(display, window, gc, image, e.xexpose.x, e.xexpose.y, e.xexpose.x,
                             e.xexpose.y, (unsigned)e.xexpose.width, (unsigned)e.xexpose.height,
                             False);
                start |= startWhenShown;
                startWhenShown = 0;
            } else if (e.type == ButtonPress) {
                start = !running;
            } else if (e.type == ClientMessage && (Atom)e.xclient.data.l[0] == close) {
                return 0;
            }
        }
        if (start) {
            start = 0;
            frame = rollX = rollY = 0;
            box_t b = clip(unite(ramp(), (box_t){20, 200, 120, 300}));
            draw(0, 20, 200);
            XShmPutImage(display, window, gc, image, b.left, b.top, b.left, b.top,
                         (unsigned)(b.right - b.left), (unsigned)(b.bottom - b.top), False);
            running = 1;
            next = now() + 0.1;
        }
        XFlush(display);
        int timeout = -1;
        if (running) {
            double left = next - now();
            timeout = left > 0 ? (int)(left * 1000 + 0.999) : 0;
        }
        struct pollfd p = {ConnectionNumber(display), POLLIN, 0};
        poll(&p, 1, timeout);
        if (running && now() >= next) {
            next += 0.1;
            fill(wipe, WINDOW_COLOUR);
            box_t changed = wipe;
            frame = (frame + 1) % 6;
            wipe = (box_t){rollX + 20, 200 - rollY, rollX + 140, 300 - rollY};
            rollX += 8;
            draw(frame, rollX + 20, 200 - rollY);
            changed =
                clip(unite(changed, (box_t){rollX + 20, 200 - rollY, rollX + 120, 300 - rollY}));
            rollY += 2;
            ramp();
            XShmPutImage(display, window, gc, image, changed.left, changed.top, changed.left,
                         changed.top, (unsigned)(changed.right - changed.left),
                         (unsigned)(changed.bottom - changed.top), False);
            XFlush(display);
            if (width < rollX + 125) running = 0;
        }
    }
}
