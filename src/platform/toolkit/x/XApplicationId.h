// SPDX-License-Identifier: MIT
// Which application a top-level X window belongs to, for a desktop to find
// its launcher and icon: the desktop entry's name (without ".desktop") as
// the class part of WM_CLASS and as _GTK_APPLICATION_ID, as on Wayland the
// toplevel's app id. The instance part of WM_CLASS stays the toolkit's
// (-name, RESOURCE_NAME or the executable's name).
#pragma once

#include <cstdint>
#include <string>

// Sets both on `window` (of the xcb connection `connection`) before it is
// first mapped, where window managers read them.
void SetXApplicationId(void* connection, uint32_t window, const std::string& id);
