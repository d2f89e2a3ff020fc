// SPDX-License-Identifier: MIT
// The toolkit's precise timers, each delivering its timer's ticks.
#include "platform/toolkit/SystemTimers.h"

#include <QTimerEvent>

#include <algorithm>
#include <cstdint>

// Files each started timer under its toolkit id, by which timerEvent finds whose tick to deliver
// until Stop removes it.
int TSystemTimers::Start(TTimer& timer, uint32_t interval) {
    // startTimer takes an int, so longer intervals are cut to INT32_MAX; 0 means no timer started.
    int id = startTimer(int(std::min<uint32_t>(interval, INT32_MAX)), Qt::PreciseTimer);
    if (id != 0) timers_[id] = &timer;
    return id;
}

void TSystemTimers::Stop(int id) {
    killTimer(id);
    timers_.erase(id);
}

void TSystemTimers::timerEvent(QTimerEvent* event) {
    auto it = timers_.find(event->timerId());
    if (it != timers_.end()) it->second->DeliverTick();
}
