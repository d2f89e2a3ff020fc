// SPDX-License-Identifier: MIT
// One notice for each time the surface falls short of its client area.
#include "platform/toolkit/ShortageNotice.h"

#include "platform/toolkit/ToolkitMessages.h"

#include <QMetaObject>
#include <QObject>

void TShortageNotice::Resized(bool fits, int width, int height) {
    if (fits) {
        short_ = false;
        TToolkitMessages::ShortOfMemory(false);
        return;
    }
    if (short_) return;
    short_ = true;
    TToolkitMessages::ShortOfMemory(true, width, height);
    QMetaObject::invokeMethod(
        context_,
        [this] {
            if (OnShortOfMemory) OnShortOfMemory();
        },
        Qt::QueuedConnection);
}
