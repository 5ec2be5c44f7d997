#pragma once

#include "platform/timer.h"

#include <QtGlobal>

#include <vector>

// A clock that only moves when told to, so that a spin of 1.8 s is tested in
// microseconds. Due ticks are delivered in time order; ticks due at the same
// moment go in the order their counts were started, as the event loop does.
// Advancing from inside a tick (a modal message "open" while time passes) is
// allowed.
class ManualClock final : public TimerEngine {
public:
    void start(TTimer& timer, int intervalMs) override;
    void stop(TTimer& timer) override;
    quint32 ticks() const override { return quint32(now_); }

    qint64 now() const { return now_; }
    // Deliver every tick due up to now() + ms, then stand at that moment.
    void advance(qint64 ms);
    void advanceTo(qint64 t);
    // Time of the next due tick, or -1 when no timer counts.
    qint64 nextDue() const;

private:
    struct Entry {
        TTimer* timer;
        qint64 due;
        int interval;
        quint64 started; // order of (re)starts, for ties
    };
    std::vector<Entry> entries_;
    qint64 now_ = 0;
    quint64 starts_ = 0;
};
