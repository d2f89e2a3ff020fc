// SPDX-License-Identifier: MIT
// The toolkit's messages: fatal ones into exit status 1, those of a window
// that memory cannot back kept back.
#include "platform/toolkit/ToolkitMessages.h"

#include "platform/Text.h"
#include "platform/UserTexts.h"

#include <QLatin1String>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

QtMessageHandler previous = nullptr;
std::string programName = "veltrano";
bool shortOfMemory = false;
bool waylandBufferFailed = false;

void Pass(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (previous != nullptr) {
        previous(type, context, message);
    } else {
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    }
}

bool StartsWith(const QString& message, const char* prefix) {
    return message.startsWith(QLatin1String(prefix));
}

// The toolkit's own words when the memory of a window's picture ran out,
// and what follows from it: painting on a picture that is not there.
bool OfAWindowWithoutMemory(const QMessageLogContext& context, const QString& message) {
    if (context.category != nullptr && std::strcmp(context.category, "qt.qpa.xcb") == 0 &&
        StartsWith(message, "failed to mmap segment from X server"))
        return true;
    for (const char* prefix :
         {"QPainter::", "QWidget::paintEngine: Should no longer be called", "QWaylandShmBuffer",
          "QImage: out of memory", "QImage::", "mmap failed", "QBackingStore::"})
        if (StartsWith(message, prefix)) return true;
    return false;
}

void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg) {
        // Said as the toolkit says it; then the end it asked for, without
        // the abort and core file that only a bug of ours would deserve.
        Pass(QtWarningMsg, context, message);
        std::fflush(stderr);
        std::_Exit(1);
    }
    if ((type == QtWarningMsg || type == QtCriticalMsg) &&
        StartsWith(message, "QThread::start: Thread creation error")) {
        Pass(type, context, message);
        std::fprintf(stderr, "%s\n",
                     Format(msg::kToolkitThreadFormat, programName.c_str()).c_str());
        std::fflush(stderr);
        std::_Exit(1);
    }
    // Warnings, and criticals where the toolkit adds the system's error.
    const bool complaint = type == QtWarningMsg || type == QtCriticalMsg;
    if (complaint && StartsWith(message, "QWaylandShmBuffer")) waylandBufferFailed = true;
    if (complaint && OfAWindowWithoutMemory(context, message)) {
        if (shortOfMemory) return;
        // The toolkit ran out before the client area did: its first word
        // says it, the rest is left out until the window is small again.
        shortOfMemory = true;
    }
    Pass(type, context, message);
}

}  // namespace

void TToolkitMessages::Install(const std::string& program) {
    programName = program;
    QtMessageHandler old = qInstallMessageHandler(Handle);
    if (old != Handle) previous = old;
}

void TToolkitMessages::ShortOfMemory(bool isShort, int width, int height) {
    if (isShort && !shortOfMemory)
        std::fprintf(stderr, "%s\n",
                     Format(msg::kShortOfMemoryFormat, programName.c_str(), width, height).c_str());
    shortOfMemory = isShort;
}

bool TToolkitMessages::TakeWaylandBufferFailure() {
    const bool failed = waylandBufferFailed;
    waylandBufferFailed = false;
    return failed;
}
