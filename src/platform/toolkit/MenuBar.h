// SPDX-License-Identifier: MIT
// A form's menu bar: filled from the seam's entries, and the keyboard's way
// into it.
#pragma once

#include "platform/Toolkit.h"

#include <vector>

class QKeyEvent;
class QMenuBar;
class QWidget;

namespace menubar {

// The items and their drop-downs, each command running its entry's.
void Fill(QMenuBar& bar, const std::vector<TMenuEntry>& items);

// F10 moves the keyboard into the menu bar of `window`, as a lone Alt does,
// and out again. True when the key was taken.
bool TakeKey(QWidget& window, const QKeyEvent& event);

}  // namespace menubar
