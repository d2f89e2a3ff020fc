// SPDX-License-Identifier: MIT
// The timer component: OnTimer every Interval milliseconds while Enabled.
#pragma once

#include "platform/Classes.h"

#include <cstdint>

class TTimer;

// Where timers get their periodic ticks from. The system's source is used
// unless another is installed (a test driver that delivers ticks by hand).
class TTimerSource {
public:
    virtual ~TTimerSource() = default;
    // A timer calling timer.DeliverTick() every `interval` ms, the first one
    // period from now; 0 when none can be had.
    virtual int Start(TTimer& timer, uint32_t interval) = 0;
    virtual void Stop(int id) = 0;
};

// nullptr puts the system's source back.
void SetTimerSource(TTimerSource* source);

class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* owner) : TComponent(owner) {}
    ~TTimer() override;

    bool Enabled() const { return enabled_; }
    // Setting the value it has does nothing: the period runs on. Enabling
    // when no system timer can be had throws EOutOfResources and leaves the
    // timer disabled, so that a later enable asks again.
    void SetEnabled(bool enabled);
    uint32_t Interval() const { return interval_; }
    void SetInterval(uint32_t interval);
    TNotifyEvent OnTimer;

    void Loaded() override;
    // For good: no tick after this, whatever is set later.
    void Shutdown() override;

    // One tick as the system timer delivers it: OnTimer while enabled, its
    // error reported by the application object.
    void DeliverTick();

private:
    void Update();

    bool enabled_ = true;
    uint32_t interval_ = 1000;
    bool loading_ = true;
    bool shutDown_ = false;
    int id_ = 0;
};
