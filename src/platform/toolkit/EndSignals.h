// SPDX-License-Identifier: MIT
// The signals that ask a program to end (SIGTERM from the session or the
// system, SIGHUP from a closed terminal, SIGINT from Ctrl+C), taken into the
// event loop: their handler only writes the signal's number to a pipe the
// loop watches, so that no other code runs inside a signal handler.
#pragma once

#include <csignal>
#include <functional>
#include <memory>

class TEndSignals {
public:
    // `onSignal` runs in the event loop with the signal's number. One
    // watcher at a time; the previous handlers come back when it goes.
    explicit TEndSignals(std::function<void(int)> onSignal);
    ~TEndSignals();
    TEndSignals(const TEndSignals&) = delete;
    TEndSignals& operator=(const TEndSignals&) = delete;

    static constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

private:
    struct Watch;
    std::unique_ptr<Watch> watch_;
};
