// SPDX-License-Identifier: MIT
// The signals that ask a program to end (SIGTERM from the session or the
// system, SIGHUP from a closed terminal, SIGINT from Ctrl+C), taken into the
// event loop: their handler only notes the first one and wakes the loop
// through a pipe it watches, so that no other code runs inside a signal
// handler. Until a window is shown, and kGraceSeconds after the first one
// when the program has not ended by then (its loop blocked on a display
// server that stopped answering), the handler ends the process itself:
// with 0, Ctrl+C by SIGINT. A signal the process was started with ignored (nohup, a shell's
// background job) stays ignored, as a shell leaves it.
#pragma once

#include <csignal>
#include <functional>
#include <memory>

class TEndSignals {
public:
    // `onSignal` runs once in the event loop with the first end signal's
    // number; from that signal on, every end signal is ignored, so that a
    // flood of them costs nothing and cannot end the process by its default
    // action on the way out. One watcher at a time; the previous handlers
    // come back when it goes, unless an end signal came.
    explicit TEndSignals(std::function<void(int)> onSignal);
    ~TEndSignals();
    TEndSignals(const TEndSignals&) = delete;
    TEndSignals& operator=(const TEndSignals&) = delete;

    // After an end signal has reached the loop and its shutdown has run, a program
    // that starts again (a new main form in the same process) can be ended
    // again: the handlers come back. Nothing when no end signal came.
    void Rearm();

    // A window of the program is on the screen: from now on the end goes
    // through the loop.
    static void WindowShown();
    // The shutdown an end signal started is over (the toolkit gone): no
    // end after the grace.
    static void Ended();
    // The program has ended with `status`, or by the end signal `signal`
    // (0 for none), and takes the toolkit apart: that must not hang it (a
    // toolkit waiting at its end on a display server's thread that never
    // returns), so a teardown still going after kGraceSeconds ends the
    // process as the program ended. Ended() calls it off.
    static void BoundTheEnd(int status, int signal);

    static constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
    // Well above a loaded machine's shutdown (tens of milliseconds), and
    // short of the seconds a session manager waits before SIGKILL.
    static constexpr unsigned kGraceSeconds = 3;

private:
    struct Watch;
    std::unique_ptr<Watch> watch_;
};
