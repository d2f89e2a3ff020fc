// SPDX-License-Identifier: MIT
// The room the toolkit needs to start, tried by mapping it (and no memory).
#include "platform/toolkit/StartRoom.h"

#include <sys/mman.h>
#include <sys/resource.h>

bool TStartRoom::Enough() {
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return true;
    // Address space alone, never touched: it counts against the limit as
    // every mapping does, and costs no memory.
    const size_t bytes = kMiB << 20;
    void* room =
        mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (room == MAP_FAILED) return false;
    munmap(room, bytes);
    return true;
}
