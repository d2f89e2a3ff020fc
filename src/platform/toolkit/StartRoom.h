// SPDX-License-Identifier: MIT
// Whether the address space left under a limit (ulimit -v) holds what the
// toolkit takes to start. Below that the toolkit does not fail cleanly: its
// font configuration and accessibility caches crash on the first
// allocation that fails, so the program says so before starting it.
#pragma once

#include <cstddef>

class TStartRoom {
public:
    // What the toolkit, its libraries and threads, the window and the six
    // frames take beyond what is mapped when the program starts, with a
    // margin: measured on X and Wayland with Debian 12's Qt 6.4.
    static constexpr size_t kMiB = 32;

    // True without a limit, or when kMiB can still be mapped.
    static bool Enough();

    // Under a limit, once the screen is known: 0 when a window grown to the
    // screen's size (device pixels) has room, else the MiB it would take.
    static int ForScreen(int width, int height);

    // Under a limit, before the toolkit starts: the address space each new
    // thread takes kept small, so that the toolkit's threads started later
    // (on the first command, on a resize) find room.
    static void Spare();
    // The same for the toolkit's thread pool, once the application exists.
    static void SparePool();
    static constexpr int kThreadStackKiB = 1024;
    static constexpr int kPoolThreads = 2;
};
