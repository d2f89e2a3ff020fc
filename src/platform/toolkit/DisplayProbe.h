// SPDX-License-Identifier: MIT
// Where Qt will look for a window system, tried before Qt does: Qt ends the
// process with abort (and a core file) when it finds none, when the display
// has no screen of the number named, when no platform plugin has the name
// asked for, and it shows no window at a scale factor of zero or not a
// number. Beyond the display servers' own (offscreen, VNC and the like) a
// known platform is Qt's business.
#pragma once

#include <string>

class TDisplayProbe {
public:
    TDisplayProbe(int argc, char** argv);
    ~TDisplayProbe();
    TDisplayProbe(const TDisplayProbe&) = delete;
    TDisplayProbe& operator=(const TDisplayProbe&) = delete;

    // The line to say on standard error, after which the program ends with
    // exit status 1; empty when the toolkit can start.
    std::string Refusal(const std::string& program);

    // Empty when a display can be reached; else what was tried, for the message.
    std::string Unreachable();
    // After Unreachable: what the user is told on standard error, after the
    // program's name, when the display reached is not the one first tried
    // (an X server that did not answer); else empty.
    const std::string& Note() const { return note_; }

    // How long an X server may take to answer a connection. Xwayland
    // started on demand by the first connection answers within a second
    // on a loaded machine (mutter, weston); a server that takes longer has
    // stopped or hangs.
    static constexpr int kAnswerSeconds = 5;

    // The window system to tell the toolkit, found by Unreachable: X when
    // none was chosen and a Wayland session has its X server (Xwayland)
    // there. There the window manager frames the window and puts it at its
    // place, which no Wayland compositor lets a program choose; native
    // Wayland stays for a session without X and for whoever asks for it.
    // Empty: the toolkit's own choice.
    const std::string& Platform() const { return chosen_; }

    // The X display the toolkit will open: -display, else DISPLAY.
    const std::string& XDisplay() const { return xDisplay_; }

    // Closes the connection that reached the X server, once the toolkit has
    // its own. Closed first, it could be the server's last client, and the
    // server would reset itself (tens of milliseconds) before it answered
    // the toolkit.
    void Close();

private:
    std::string UnknownPlatform(const std::string& program) const;
    static std::string BadScaleFactor(const std::string& program);

    std::string platform_, xDisplay_, chosen_, pluginPath_, note_;
    bool platformGiven_ = false, xDisplayGiven_ = false;
    void* xConnection_ = nullptr;
};
