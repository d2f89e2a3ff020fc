// SPDX-License-Identifier: MIT
// The toolkit's application object, reporting errors from event handling.
#include "platform/toolkit/GuardedApplication.h"

#include <QLatin1String>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {
// Kept outside the object because the static setters may run before it is made; an empty function
// means no handler, which is how Stop() clears them.
std::function<void()> errorHandler;
std::function<void()> quitHandler;
QtMessageHandler previousHandler = nullptr;
std::string xDisplayName;

// The toolkit warns that the buffer integration we chose not to have did not
// load; nothing else is kept from the user.
void WithoutGlNotes(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Type, category and opening words must all match, so a failure to load an integration of
    // another name still reaches the user.
    if (type == QtWarningMsg && context.category != nullptr &&
        std::strcmp(context.category, "qt.qpa.wayland") == 0 &&
        (message.startsWith(QLatin1String("Failed to load client buffer integration: \"none\"")) ||
         message.startsWith(QLatin1String("Available client buffer integrations:"))))
        return;
    if (previousHandler != nullptr) {
        previousHandler(type, context, message);
    } else {
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    }
}
}  // namespace

void TGuardedApplication::RasterOnly() {
    if (std::getenv("QT_XCB_GL_INTEGRATION") == nullptr) setenv("QT_XCB_GL_INTEGRATION", "none", 1);
    // Only an unset variable counts, so an empty value stays as the user's choice. A repeated call
    // finds "none" already there and skips the installation, which could otherwise make
    // WithoutGlNotes its own previousHandler and recurse endlessly.
    if (std::getenv("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION") == nullptr) {
        setenv("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION", "none", 1);
        previousHandler = qInstallMessageHandler(WithoutGlNotes);
    }
}

void TGuardedApplication::SetXDisplayName(std::string name) { xDisplayName = std::move(name); }

const std::string& TGuardedApplication::XDisplayName() { return xDisplayName; }

void TGuardedApplication::NoBusOfItsOwn() {
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // Unlike in RasterOnly, an empty value counts as unset here; an address the session gave is
    // kept.
    if (bus == nullptr || *bus == 0) setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

void TGuardedApplication::SetErrorHandler(std::function<void()> handler) {
    errorHandler = std::move(handler);
}

void TGuardedApplication::SetQuitHandler(std::function<void()> handler) {
    quitHandler = std::move(handler);
}

bool TGuardedApplication::event(QEvent* event) {
    if (event->type() == QEvent::Quit && quitHandler) {
        quitHandler();
        // Returning here keeps the event from QApplication; what quitHandler throws is caught in
        // notify, which delivered the event.
        return true;
    }
    return QApplication::event(event);
}

void TGuardedApplication::Guard(const std::function<void()>& work) {
    try {
        work();
    } catch (...) {
        if (errorHandler) errorHandler();
    }
}

bool TGuardedApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // Still inside the catch, so the handler can rethrow to learn the error. Nested deliveries
        // pass through notify too, so the innermost one catches and the outer handlers carry on,
        // seeing false for an event not handled.
        if (errorHandler) errorHandler();
        return false;
    }
}
