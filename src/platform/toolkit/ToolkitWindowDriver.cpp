// SPDX-License-Identifier: MIT
// The toolkit's own placing, corrected by the frame it tells.
#include "platform/toolkit/ToolkitWindowDriver.h"

#include <QEvent>
#include <QMargins>
#include <QWidget>
#include <QWindow>

bool TToolkitWindowDriver::Frame(bool, bool) { return false; }

void TToolkitWindowDriver::PlaceOuter(const QRect& outer) {
    outer_ = outer;
    // The outer size goes to the client area for now; AdjustOuter takes the frame off once its
    // margins are known.
    pendingOuter_ = true;
    window_.move(outer.topLeft());
    window_.resize(outer.size());
}

void TToolkitWindowDriver::Event(const QEvent& event) {
    switch (event.type()) {
        case QEvent::Show: shown_.start(); break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Expose:
        case QEvent::WindowActivate: AdjustOuter(); break;
        default: break;
    }
}

void TToolkitWindowDriver::AdjustOuter() {
    if (!pendingOuter_ || window_.windowHandle() == nullptr || !shown_.isValid()) return;
    // Counted from the latest Show; after that the size stays as it is.
    if (shown_.elapsed() > 3000) {
        pendingOuter_ = false;
        return;
    }
    QMargins m = window_.windowHandle()->frameMargins();
    // No margins yet: the request stays pending for a later event.
    if (m.isNull()) return;
    // Cleared first, so that the events of this resize and move do not correct again.
    pendingOuter_ = false;
    // An outer 800 x 600 with margins 6, 6, 27 and 6 gives 788 x 567.
    window_.resize(outer_.width() - m.left() - m.right(), outer_.height() - m.top() - m.bottom());
    window_.move(outer_.topLeft());
}
