// SPDX-License-Identifier: MIT
// Where Qt will look for a window system, tried before Qt does: Qt ends the
// process with abort (and a core file) when it finds none. The names tried
// when none can be reached, empty when one can or when the platform is not
// a display server's (offscreen, VNC and the like are Qt's business).
#pragma once

#include <string>

class DisplayProbe {
public:
    DisplayProbe(int argc, char** argv);

    // Empty when a display can be reached; else what was tried, for the message.
    std::string Unreachable() const;

private:
    std::string platform_, xDisplay_;
    bool platformGiven_ = false, xDisplayGiven_ = false;
};
