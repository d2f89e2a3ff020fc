// SPDX-License-Identifier: MIT
// The toolkit's application object, with errors that escape an event's
// handling reported instead of ending the program.
#pragma once

#include <QApplication>

#include <functional>

class GuardedApplication final : public QApplication {
public:
    using QApplication::QApplication;
    // Called within a catch for whatever escapes an event's handling; the
    // event loop goes on.
    static void SetErrorHandler(std::function<void()> handler);
    bool notify(QObject* receiver, QEvent* event) override;
};
