// The tick count that seeds every draw: the milliseconds of the monotonic
// clock, wrapping at 2^32. Counted in anything coarser, draws that come due
// within one unit would share a seed and repeat their cards.
#include "platform/tickcount.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

TEST(TickCount, MillisecondsOfTheMonotonicClockWrappingAt32Bits)
{
    struct Case {
        time_t sec;
        long nsec;
        quint32 tick;
    };
    const Case cases[] = {
        {0, 0, 0},
        {0, 999'999, 0},
        {0, 1'000'000, 1},
        {0, 999'999'999, 999},
        {1, 0, 1000},
        {1, 500'000'000, 1500},
        {86'400, 123'456'789, 86'400'123},
        // 2^32 ms is 4294967.296 s.
        {4'294'967, 295'999'999, 4'294'967'295u},
        {4'294'967, 296'000'000, 0},
        {4'294'968, 0, 704},
        // A hundred days up: twice round and 50065408 ms on.
        {8'640'000, 0, 50'065'408},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sec) + " s " + std::to_string(c.nsec) + " ns");
        EXPECT_EQ(tickCountAt(timespec {c.sec, c.nsec}), c.tick);
    }
}

} // namespace
