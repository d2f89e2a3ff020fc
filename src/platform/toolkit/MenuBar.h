// SPDX-License-Identifier: MIT
// A form's menu bar: filled from the seam's entries, and the keyboard's way
// into it.
#pragma once

#include "platform/Toolkit.h"

#include <vector>

class QKeyEvent;
class QMenuBar;

namespace menubar {

// The items and their drop-downs, each command running its entry's.
void Fill(QMenuBar& bar, const std::vector<TMenuEntry>& items);

// F10 taken where it reaches the bar itself (TakeKey); once for each bar.
void TakeKeysOn(QMenuBar& bar);

// F10 opens the first drop-down of `bar` and takes the keyboard into the
// bar; F10 again leaves it. True when the key was taken. The bar passes F10
// here itself once it holds the keyboard (TakeKeysOn).
bool TakeKey(QMenuBar& bar, const QKeyEvent& event);

}  // namespace menubar
