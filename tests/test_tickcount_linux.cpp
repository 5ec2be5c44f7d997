// The tick count on Linux: the milliseconds of the monotonic clock.
#include "platform/tickcount.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

quint64 monotonicMs(const timespec& ts)
{
    return quint64(ts.tv_sec) * 1000 + quint64(ts.tv_nsec) / 1'000'000;
}

timespec monotonicNow()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts;
}

// The real count, read between two readings of the clock it counts.
TEST(TickCount, TheSystemCountIsTheMonotonicClockInMilliseconds)
{
    // Off the first millisecond of a second, a count in whole seconds times
    // 1000 cannot pass for one in milliseconds either.
    timespec before = monotonicNow();
    while (before.tv_nsec < 1'000'000)
        before = monotonicNow();
    const quint32 tick = systemTickCount();
    const timespec after = monotonicNow();

    const quint32 from = quint32(monotonicMs(before));
    const quint32 to = quint32(monotonicMs(after));
    // Unsigned differences, so the check holds across the wrap at 2^32.
    EXPECT_LE(quint32(tick - from), quint32(to - from))
        << "tick count " << tick << ", clock read " << from << " ms then " << to << " ms";
}

} // namespace
