// SPDX-License-Identifier: MIT
// The room the toolkit needs to start, tried by mapping it (and no memory).
#include "platform/toolkit/StartRoom.h"

#include <QThreadPool>

#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>

namespace {

bool Limited() {
    rlimit limit{};
    return getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
}

// Address space alone, never touched: it counts against the limit as every
// mapping does, and costs no memory.
bool Mappable(size_t bytes) {
    void* room =
        mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (room == MAP_FAILED) return false;
    munmap(room, bytes);
    return true;
}

}  // namespace

bool TStartRoom::Enough() { return !Limited() || Mappable(kMiB << 20); }

int TStartRoom::ForScreen(int width, int height) {
    if (!Limited()) return 0;
    // The drawing surface, the memory the display server is handed it in,
    // and the toolkit's picture of the window, each of 4 bytes a pixel; the
    // pool's threads' stacks; and some room to work in.
    const size_t bytes = 3 * size_t(width) * size_t(height) * 4 +
                         (size_t(kPoolThreads * kThreadStackKiB) << 10) + (size_t(8) << 20);
    return Mappable(bytes) ? 0 : int((bytes + (1 << 20) - 1) >> 20);
}

void TStartRoom::Spare() {
    if (!Limited()) return;
    // Every thread's malloc would reserve an arena of 64 MiB of address
    // space, and every thread its stack of RLIMIT_STACK (8 MiB): under a
    // limit one arena is shared, and a thread's stack is kThreadStackKiB.
    mallopt(M_ARENA_MAX, 1);
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return;
    if (pthread_attr_setstacksize(&attributes, size_t(kThreadStackKiB) << 10) == 0)
        pthread_setattr_default_np(&attributes);
    pthread_attr_destroy(&attributes);
}

void TStartRoom::SparePool() {
    if (!Limited()) return;
    // The toolkit's image work (scaling and converting a large picture)
    // starts a thread a core otherwise.
    QThreadPool::globalInstance()->setMaxThreadCount(kPoolThreads);
    QThreadPool::globalInstance()->setStackSize(uint(kThreadStackKiB) << 10);
}
