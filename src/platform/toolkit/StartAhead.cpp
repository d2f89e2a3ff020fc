// SPDX-License-Identifier: MIT
// The toolkit's first needs, met ahead on a thread of their own.
#include "platform/toolkit/StartAhead.h"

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
    // First the font database, which the menu bar's layout reads: filled
    // once for every thread under the toolkit's own lock, fontconfig's
    // configuration and caches read with it. (fontconfig read ahead on its
    // own would be read twice: its first configuration is made by whoever
    // asks first, and a second thread asking meanwhile makes another and
    // throws it away.) Then every image format plugin, loaded and asked
    // about a PNG before the built-in reader takes it: the extension
    // arrow's icon, made with the menu bar (the plugins stay loaded for the
    // process).
    (void)QFontDatabase::families();
    QImageReader arrow(
        QStringLiteral(":/qt-project.org/styles/commonstyle/images/toolbar-ext-h-8.png"));
    (void)arrow.format();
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
