// SPDX-License-Identifier: MIT
#include "platform/toolkit/GuardedApplication.h"

#include <utility>

namespace {
std::function<void()> errorHandler;
std::function<void()> quitHandler;
}  // namespace

void GuardedApplication::SetErrorHandler(std::function<void()> handler) {
    errorHandler = std::move(handler);
}

void GuardedApplication::SetQuitHandler(std::function<void()> handler) {
    quitHandler = std::move(handler);
}

bool GuardedApplication::event(QEvent* event) {
    if (event->type() == QEvent::Quit && quitHandler) {
        quitHandler();
        return true;
    }
    return QApplication::event(event);
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        if (errorHandler) errorHandler();
        return false;
    }
}
