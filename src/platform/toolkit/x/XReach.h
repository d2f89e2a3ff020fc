// SPDX-License-Identifier: MIT
// An X server reached as the toolkit will reach it, before it tries: the
// toolkit ends the process with abort when there is none or it lacks the
// screen named, and waits without a limit for one that does not answer.
#pragma once

#include <string>

class TXReach {
public:
    // How the display was reached: not at all, a server without the screen
    // the name asks for (":0.7" on a one-screen server), no answer in time
    // (a stopped server, or one that stopped answering), or as the toolkit
    // needs it.
    enum class TResult { kNone, kNoScreen, kNoAnswer, kReached };

    // `screen`: the screen the name asks for. A reached connection is
    // handed to `kept`, not closed; the others are closed.
    static TResult Reach(const std::string& name, int seconds, int& screen, void*& kept);
    // Closes a connection Reach kept.
    static void Close(void* connection);
};
