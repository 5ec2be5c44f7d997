/*
 * Keeps one entry per timer and, when advanced, delivers due ticks one at a time, earliest first,
 * ties going to the earliest (re)start.
 */
#include "manualclock.h"

#include <algorithm>

void ManualClock::start(TTimer& timer, int intervalMs)
{
    stop(timer);
    // Restarting replaces the timer's old entry, and a negative interval is due at once.
    entries_.push_back({&timer, now_ + std::max(intervalMs, 0), intervalMs, starts_++});
}

void ManualClock::stop(TTimer& timer)
{
    std::erase_if(entries_, [&timer](const Entry& e) { return e.timer == &timer; });
}

qint64 ManualClock::nextDue() const
{
    qint64 due = -1;
    for (const Entry& e : entries_)
        if (due < 0 || e.due < due)
            due = e.due;
    return due;
}

void ManualClock::advance(qint64 ms)
{
    advanceTo(now_ + ms);
}

void ManualClock::advanceTo(qint64 t)
{
    for (;;) {
        auto next = entries_.end();
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->due <= t && (next == entries_.end() || it->due < next->due
                                 || (it->due == next->due && it->started < next->started)))
                next = it;
        if (next == entries_.end())
            break;
        TTimer* timer = next->timer;
        now_ = std::max(now_, next->due);
        // A zero interval would tick forever at one moment; count at least 1 ms.
        next->due += std::max(next->interval, 1);
        next->started = starts_++;
        // The entry is rescheduled before its tick and the list is scanned afresh on each round,
        // so a tick that starts, stops or advances timers is seen on the next round.
        timer->tick();
    }
    now_ = std::max(now_, t);
}
