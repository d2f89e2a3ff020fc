// SPDX-License-Identifier: MIT
// The toolkit's first needs, met ahead on a thread of their own.
#include "platform/toolkit/StartAhead.h"

#include <fontconfig/fontconfig.h>

#include <QFontDatabase>
#include <QImageReader>
#include <QString>

#include <sys/resource.h>

#include <system_error>

namespace {

// A thread takes its stack and the allocator an arena of its own, address
// space that a process under a tight limit may need for the toolkit itself.
bool RoomForAThread() {
    rlimit limit{};
    constexpr rlim_t kRoom = rlim_t(1) << 30;
    return getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
           limit.rlim_cur >= kRoom;
}

void MeetTheFirstNeeds() {
    // The configuration's files parsed and the font caches mapped: the
    // toolkit's own FcInit then finds them done (fontconfig makes its
    // current configuration once, atomically).
    FcInit();
    // In the order the menu bar needs them. Every image format plugin is
    // loaded and asked about a PNG before the built-in reader takes it: the
    // extension arrow's icon, made with the menu bar (the plugins stay
    // loaded for the process). Then the font database, filled once under
    // its own lock for every thread, which the menu bar's layout reads.
    QImageReader arrow(
        QStringLiteral(":/qt-project.org/styles/commonstyle/images/toolbar-ext-h-8.png"));
    (void)arrow.format();
    (void)QFontDatabase::families();
}

}  // namespace

TStartAhead::TStartAhead() {
    if (!RoomForAThread()) return;
    try {
        thread_ = std::thread(MeetTheFirstNeeds);
    } catch (const std::system_error&) {
        // No thread: the toolkit does it all on the main thread, as it would.
    }
}

TStartAhead::~TStartAhead() {
    if (thread_.joinable()) thread_.join();
}
