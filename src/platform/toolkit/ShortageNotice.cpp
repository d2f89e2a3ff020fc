// SPDX-License-Identifier: MIT
// One notice for each time the surface falls short of its client area.
#include "platform/toolkit/ShortageNotice.h"

#include <QMetaObject>
#include <QObject>

void TShortageNotice::Resized(bool fits) {
    if (fits) {
        short_ = false;
        return;
    }
    if (short_) return;
    short_ = true;
    QMetaObject::invokeMethod(
        context_,
        [this] {
            if (OnShortOfMemory) OnShortOfMemory();
        },
        Qt::QueuedConnection);
}
