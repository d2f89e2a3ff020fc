// SPDX-License-Identifier: MIT
/* What the bare X and Wayland programs share: the picture in memory, the six
 * frames read from the current directory, and the drawing of veltrano's
 * animation into it (the wipe, a frame, the ramp), each returning or taking
 * the box it changes. Included once by each program.                      */
#pragma once

#include "app/FrameFiles.h"

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#define WINDOW_COLOUR 0xFFCCCCCCu
#define GREEN 0xFF00AA00u

static int width = 477, height = 311;
static uint32_t* pixels;
static uint32_t frames[6][100 * 100];

/* A 100 x 100 bottom-up 24-bit BMP, as the shipped frames are. */
static inline void load(int k, const char* name) {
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

static inline int empty(box_t b) { return b.left >= b.right || b.top >= b.bottom; }

static inline box_t clip(box_t b) {
    if (b.left < 0) b.left = 0;
    if (b.top < 0) b.top = 0;
    if (b.right > width) b.right = width;
    if (b.bottom > height) b.bottom = height;
    return b;
}

static inline box_t unite(box_t a, box_t b) {
    if (empty(a)) return b;
    if (empty(b)) return a;
    box_t u = {a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top,
               a.right > b.right ? a.right : b.right, a.bottom > b.bottom ? a.bottom : b.bottom};
    return u;
}

static inline void fill(box_t b, uint32_t colour) {
    b = clip(b);
    for (int y = b.top; y < b.bottom; ++y)
        for (int x = b.left; x < b.right; ++x) pixels[y * width + x] = colour;
}

static inline void draw(int k, int left, int top) {
    box_t b = clip((box_t){left, top, left + 100, top + 100});
    for (int y = b.top; y < b.bottom; ++y)
        memcpy(pixels + (ptrdiff_t)y * width + b.left,
               frames[k] + (ptrdiff_t)(y - top) * 100 + (b.left - left),
               (size_t)(b.right - b.left) * 4);
}

/* The ramp, one pixel up for every four right, 2 pixels thick. */
static inline box_t ramp(void) {
    int x1 = width - 20;
    for (int x = 20; x <= x1 && x < width; ++x) {
        int y = 320 - (x - 20) / 4;
        for (int t = -1; t <= 0; ++t)
            if (y + t >= 0 && y + t < height) pixels[(y + t) * width + x] = GREEN;
    }
    return (box_t){20, 320 - (x1 - 20) / 4 - 1, x1 + 1, 321};
}

/* The roll: the frame drawn last, how far the wheel has moved right and up,
 * and the box the next tick wipes. */
typedef struct {
    int frame, rollX, rollY;
    box_t wipe;
} roll_t;
#define ROLL_INITIAL ((roll_t){0, 0, 0, {20, 20, 130, 130}})

/* A run's start: the ramp and the first frame; the box they changed. */
static inline box_t roll_start(roll_t* r) {
    r->frame = r->rollX = r->rollY = 0;
    box_t b = clip(unite(ramp(), (box_t){20, 200, 120, 300}));
    draw(0, 20, 200);
    return b;
}

/* One tick of the run, as the program's: the wipe, the next frame a step
 * on, the ramp again. Sets the box it changed; 0 once the run is over. */
static inline int roll_tick(roll_t* r, box_t* changed) {
    fill(r->wipe, WINDOW_COLOUR);
    box_t c = r->wipe;
    r->frame = (r->frame + 1) % 6;
    r->wipe = (box_t){r->rollX + 20, 200 - r->rollY, r->rollX + 140, 300 - r->rollY};
    r->rollX += 8;
    draw(r->frame, r->rollX + 20, 200 - r->rollY);
    *changed =
        clip(unite(c, (box_t){r->rollX + 20, 200 - r->rollY, r->rollX + 120, 300 - r->rollY}));
    r->rollY += 2;
    ramp();
    return !(width < r->rollX + 125);
}

static inline double now(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}
