// SPDX-License-Identifier: MIT
// SIGTERM, SIGHUP and SIGINT taken into the event loop through a pipe.
#include "platform/toolkit/EndSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <iterator>

#include <fcntl.h>
#include <unistd.h>

namespace {

std::atomic<int> pipeIn{-1};      // the handler's end
std::atomic<int> firstSignal{0};  // 0 until one comes; kGone once the watcher goes
constexpr int kGone = -1;
std::atomic<bool> windowShown{false};
static_assert(std::atomic<int>::is_always_lock_free, "used inside a signal handler");
static_assert(std::atomic<bool>::is_always_lock_free, "used inside a signal handler");
// The dispositions before the first watcher, and whether a watcher that took
// an end signal left them ignored: the next watcher starts from those, not
// from its predecessor's ignoring.
struct sigaction beforeUs[std::size(TEndSignals::kSignals)] = {};
bool leftIgnored = false;

void IgnoreEndSignals() {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (const int signal : TEndSignals::kSignals) sigaction(signal, &ignore, nullptr);
}

// Ends the process now, as the end signal asks: Ctrl+C by SIGINT itself
// (pending while its handler runs, it acts once the handler returns), the
// others with 0. The program holds no data to lose. Async-signal-safe.
void EndNow(int signal) {
    if (signal != SIGINT) _exit(0);
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(SIGINT, &byDefault, nullptr);
    raise(SIGINT);
}

extern "C" void GraceOver(int) { EndNow(firstSignal.load()); }

std::atomic<int> endStatus{0};
std::atomic<int> endSignal{0};

extern "C" void TeardownOver(int) {
    const int signal = endSignal.load();
    if (signal != 0) EndNow(signal);
    _exit(endStatus.load());
}

// Only the first end signal wakes the loop: one byte, whatever follows.
// Before any window is shown there is nothing to close, and the process
// ends at once. A loop blocked on a display server that stopped answering
// never takes the byte: after kGraceSeconds the process ends all the same.
// sigaction, alarm and write are async-signal-safe.
extern "C" void WriteSignal(int signal) {
    if (!windowShown.load()) {
        EndNow(signal);  // SIGINT, still blocked here, acts once this returns
        return;
    }
    int none = 0;
    if (!firstSignal.compare_exchange_strong(none, signal)) return;
    const int saved = errno;
    IgnoreEndSignals();
    struct sigaction grace = {};
    grace.sa_handler = GraceOver;
    sigemptyset(&grace.sa_mask);
    sigaction(SIGALRM, &grace, nullptr);
    alarm(TEndSignals::kGraceSeconds);
    const unsigned char wake = 1;
    [[maybe_unused]] const ssize_t written = write(pipeIn.load(), &wake, 1);
    errno = saved;
}

}  // namespace

struct TEndSignals::Watch {
    int fds[2] = {-1, -1};
    struct sigaction previous[std::size(kSignals)] = {};
    bool installed[std::size(kSignals)] = {};
    bool delivered = false;  // the end signal has reached the loop
    std::unique_ptr<QSocketNotifier> notifier;

    void Install() {
        struct sigaction action = {};
        action.sa_handler = WriteSignal;
        sigemptyset(&action.sa_mask);
        // The others wait while the first is noted.
        for (const int signal : kSignals) sigaddset(&action.sa_mask, signal);
        action.sa_flags = SA_RESTART;
        for (size_t i = 0; i < std::size(kSignals); ++i)
            if (installed[i]) sigaction(kSignals[i], &action, nullptr);
    }
};

TEndSignals::TEndSignals(std::function<void(int)> onSignal) : watch_(std::make_unique<Watch>()) {
    Watch& w = *watch_;
    // Without a pipe the signals keep their default action.
    if (pipe2(w.fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    firstSignal = 0;
    windowShown = false;
    pipeIn = w.fds[1];
    w.notifier = std::make_unique<QSocketNotifier>(w.fds[0], QSocketNotifier::Read);
    QObject::connect(w.notifier.get(), &QSocketNotifier::activated,
                     [&w, onSignal = std::move(onSignal)] {
                         unsigned char wake = 0;
                         bool woken = false;
                         while (read(w.fds[0], &wake, 1) == 1) woken = true;
                         if (!woken) return;
                         w.delivered = true;
                         onSignal(firstSignal.load());
                     });
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        if (leftIgnored) {
            w.previous[i] = beforeUs[i];
        } else {
            if (sigaction(kSignals[i], nullptr, &w.previous[i]) != 0) continue;
            beforeUs[i] = w.previous[i];
        }
        w.installed[i] = w.previous[i].sa_handler != SIG_IGN;  // else inherited ignored
    }
    w.Install();
    leftIgnored = false;
}

void TEndSignals::Rearm() {
    Watch& w = *watch_;
    // Only once the end has been acted on: one still on its way is kept.
    if (w.fds[0] < 0 || !w.delivered) return;
    int taken = firstSignal.load();
    if (taken <= 0 || !firstSignal.compare_exchange_strong(taken, 0)) return;
    w.delivered = false;
    Ended();
    w.Install();
}

void TEndSignals::WindowShown() { windowShown = true; }

void TEndSignals::Ended() { alarm(0); }

void TEndSignals::BoundTheEnd(int status, int signal) {
    endStatus = status;
    endSignal = signal;
    struct sigaction over = {};
    over.sa_handler = TeardownOver;
    sigemptyset(&over.sa_mask);
    sigaction(SIGALRM, &over, nullptr);
    alarm(kGraceSeconds);
}

TEndSignals::~TEndSignals() {
    Watch& w = *watch_;
    if (w.fds[0] < 0) return;
    // Once the end is asked for, the end signals stay ignored to the
    // process's end: a default action restored now would let a stream of
    // them end it by a signal after all.
    int none = 0;
    if (firstSignal.compare_exchange_strong(none, kGone)) {
        for (size_t i = 0; i < std::size(kSignals); ++i)
            if (w.installed[i]) sigaction(kSignals[i], &w.previous[i], nullptr);
    } else {
        leftIgnored = true;
    }
    w.notifier.reset();
    pipeIn = -1;
    close(w.fds[0]);
    close(w.fds[1]);
}
