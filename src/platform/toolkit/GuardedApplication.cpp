// SPDX-License-Identifier: MIT
#include "platform/toolkit/GuardedApplication.h"

#include <utility>

namespace {
std::function<void()> errorHandler;
}

void GuardedApplication::SetErrorHandler(std::function<void()> handler) {
    errorHandler = std::move(handler);
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        if (errorHandler) errorHandler();
        return false;
    }
}
