// SPDX-License-Identifier: MIT
// The timer component on the toolkit's timers.
#include "platform/Timers.h"

#include "platform/Exceptions.h"
#include "platform/UserTexts.h"

#include <QObject>
#include <QTimerEvent>

#include <map>

namespace {

// Precise timers keep their period without drift, and one that is late is
// not made up for by a burst: the wheel waits rather than jumps.
class SystemTimers final : public QObject, public TTimerSource {
public:
    int Start(TTimer& timer, uint32_t interval) override {
        int id = startTimer(int(std::min<uint32_t>(interval, INT32_MAX)), Qt::PreciseTimer);
        if (id != 0) timers_[id] = &timer;
        return id;
    }
    void Stop(int id) override {
        killTimer(id);
        timers_.erase(id);
    }

protected:
    void timerEvent(QTimerEvent* event) override {
        auto it = timers_.find(event->timerId());
        if (it != timers_.end()) it->second->DeliverTick();
    }

private:
    std::map<int, TTimer*> timers_;
};

TTimerSource* installed = nullptr;

TTimerSource& Source() {
    if (installed != nullptr) return *installed;
    static SystemTimers* system = new SystemTimers;  // lives as long as the process
    return *system;
}

}  // namespace

void SetTimerSource(TTimerSource* source) { installed = source; }

TTimer::~TTimer() { Shutdown(); }

void TTimer::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    Update();
}

void TTimer::SetInterval(uint32_t interval) {
    if (interval == interval_) return;
    interval_ = interval;
    Update();
}

void TTimer::Loaded() {
    loading_ = false;
    Update();
}

void TTimer::Shutdown() {
    shutDown_ = true;
    if (id_ != 0) Source().Stop(id_);
    id_ = 0;
    TComponent::Shutdown();
}

void TTimer::Update() {
    if (id_ != 0) Source().Stop(id_);
    id_ = 0;
    if (loading_ || shutDown_ || !enabled_ || interval_ == 0) return;
    id_ = Source().Start(*this, interval_);
    if (id_ == 0) {
        enabled_ = false;
        throw EOutOfResources(msg::kNoTimers);
    }
}

void TTimer::DeliverTick() {
    if (!enabled_ || shutDown_ || id_ == 0) return;
    DispatchEvent(OnTimer, this);
}
