// SPDX-License-Identifier: MIT
// SIGTERM, SIGHUP and SIGINT taken into the event loop through a pipe.
#include "platform/toolkit/EndSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <iterator>

#include <fcntl.h>
#include <unistd.h>

namespace {

int pipeIn = -1;  // the handler's end

extern "C" void WriteSignal(int signal) {
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = write(pipeIn, &number, 1);
    errno = saved;
}

}  // namespace

struct TEndSignals::Watch {
    int fds[2] = {-1, -1};
    struct sigaction previous[std::size(kSignals)] = {};
    std::unique_ptr<QSocketNotifier> notifier;
};

TEndSignals::TEndSignals(std::function<void(int)> onSignal) : watch_(std::make_unique<Watch>()) {
    Watch& w = *watch_;
    // Without a pipe the signals keep their default action.
    if (pipe2(w.fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    pipeIn = w.fds[1];
    w.notifier = std::make_unique<QSocketNotifier>(w.fds[0], QSocketNotifier::Read);
    QObject::connect(w.notifier.get(), &QSocketNotifier::activated,
                     [fd = w.fds[0], onSignal = std::move(onSignal)] {
                         unsigned char number = 0;
                         while (read(fd, &number, 1) == 1) onSignal(number);
                     });
    struct sigaction action = {};
    action.sa_handler = WriteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kSignals); ++i)
        sigaction(kSignals[i], &action, &w.previous[i]);
}

TEndSignals::~TEndSignals() {
    Watch& w = *watch_;
    if (w.fds[0] < 0) return;
    for (size_t i = 0; i < std::size(kSignals); ++i)
        sigaction(kSignals[i], &w.previous[i], nullptr);
    w.notifier.reset();
    pipeIn = -1;
    close(w.fds[0]);
    close(w.fds[1]);
}
