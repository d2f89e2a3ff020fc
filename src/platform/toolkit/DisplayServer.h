// SPDX-License-Identifier: MIT
// The display server the toolkit runs on, chosen once as it starts, and the
// window driver each top-level window gets for it: the one place that
// tells X from Wayland, and the one that knows every driver (x/, wayland/,
// and the toolkit's own placing elsewhere). A new server is a folder of
// its own and a line here.
#pragma once

#include <memory>

class QString;
class QWidget;
class TWindowDriver;

class TDisplayServer {
public:
    enum class TKind { kX, kWayland, kOther };

    // Reads the platform the toolkit started on (what the probe told it,
    // else its own choice), once its application object exists; until
    // then, or after Forget, the first window's driver chooses it.
    static void Choose();
    static TKind Current();
    // The application object is gone: the next one may run on another.
    static void Forget();
    // The server a platform of the toolkit's name runs on.
    static TKind Of(const QString& platform);

    // The driver of `window` (top-level, not yet shown), which it outlives.
    static std::unique_ptr<TWindowDriver> WindowDriver(QWidget& window);
};
