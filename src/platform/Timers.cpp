// SPDX-License-Identifier: MIT
// The timer component on the toolkit's timers, or on a source installed
// instead.
#include "platform/Timers.h"

#include "platform/Exceptions.h"
#include "platform/UserTexts.h"

#include "platform/Toolkit.h"

namespace {

// Each TTimer holds at most one timer of the current source, and Update replaces it whenever a
// setting changes or loading ends. Ids belong to the source that gave them, so change the source
// only while no timer runs.
TTimerSource* installed = nullptr;

TTimerSource& Source() { return installed != nullptr ? *installed : Toolkit().Timers(); }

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
        // Cleared before the throw, otherwise SetEnabled(true) would see no change and never ask
        // again.
        enabled_ = false;
        throw EOutOfResources(msg::kNoTimers);
    }
}

void TTimer::DeliverTick() {
    // Drops a tick that arrives after the timer was stopped.
    if (!enabled_ || shutDown_ || id_ == 0) return;
    DispatchEvent(OnTimer, this);
}
