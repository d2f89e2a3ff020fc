// SPDX-License-Identifier: MIT
// A Wayland display looked for as the toolkit will look, before it tries.
#pragma once

#include <string>

class TWaylandReach {
public:
    // A Wayland display is named, or the session is a Wayland one.
    static bool Around();
    // The display the toolkit will connect to.
    static std::string Name();
    // A Wayland display is a socket, by its path or by its name in the
    // user's runtime folder: whether one listens there.
    static bool Reachable(const std::string& name);
};
