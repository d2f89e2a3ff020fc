// SPDX-License-Identifier: MIT
// Where Qt will look for a window system, tried before Qt does: Qt ends the
// process with abort (and a core file) when it finds none. The names tried
// when none can be reached, empty when one can or when the platform is not
// a display server's (offscreen, VNC and the like are Qt's business).
#pragma once

#include <string>

class TDisplayProbe {
public:
    TDisplayProbe(int argc, char** argv);

    // Empty when a display can be reached; else what was tried, for the message.
    std::string Unreachable();

    // The window system to tell the toolkit, found by Unreachable: X when
    // none was chosen and a Wayland session has its X server (Xwayland)
    // there. There the window manager frames the window and puts it at its
    // place, which no Wayland compositor lets a program choose; native
    // Wayland stays for a session without X and for whoever asks for it.
    // Empty: the toolkit's own choice.
    const std::string& Platform() const { return chosen_; }

    // The X display the toolkit will open: -display, else DISPLAY.
    const std::string& XDisplay() const { return xDisplay_; }

private:
    std::string platform_, xDisplay_, chosen_;
    bool platformGiven_ = false, xDisplayGiven_ = false;
};
