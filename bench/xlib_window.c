// SPDX-License-Identifier: MIT
/* The same animation as veltrano's in a bare Xlib program, the floor of
 * presenting on X: a window the size of veltrano's client area, its pixels
 * in a shared-memory image (MIT-SHM), the six frames read from the current
 * directory, and at 10 Hz the wipe of 120 x 100 pixels, the next frame and
 * the 2-pixel ramp line written into the image, then the changed box put to
 * the server. One wake-up a tick. The run starts with a click (or at once
 * without --on-click) and stops by veltrano's rule.
 *     xlib_window [--on-click] [WIDTH HEIGHT]                              */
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

#include "bare_wheel.h"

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

    int running = 0, startWhenShown = !onClick, start = 0;
    roll_t roll = ROLL_INITIAL;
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
            box_t b = roll_start(&roll);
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
            box_t changed;
            running = roll_tick(&roll, &changed);
            XShmPutImage(display, window, gc, image, changed.left, changed.top, changed.left,
                         changed.top, (unsigned)(changed.right - changed.left),
                         (unsigned)(changed.bottom - changed.top), False);
            XFlush(display);
        }
    }
}
