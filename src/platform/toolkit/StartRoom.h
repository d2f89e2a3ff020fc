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
};
