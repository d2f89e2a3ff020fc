// SPDX-License-Identifier: MIT
// The toolkit's timers as the timer component's source. Precise timers keep
// their period without drift, and one that is late is not made up for by a
// burst: the wheel waits rather than jumps.
#pragma once

#include "platform/Timers.h"

#include <QObject>

#include <map>

class TSystemTimers final : public QObject, public TTimerSource {
public:
    int Start(TTimer& timer, uint32_t interval) override;
    void Stop(int id) override;

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    std::map<int, TTimer*> timers_;
};
