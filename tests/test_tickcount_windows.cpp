// The tick count on Windows: GetTickCount itself, the design's call, whose
// steps of 10 to 16 ms are far shorter than the 1.8 s between two draws.
#include "platform/tickcount.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

// The real count, read between two readings of the system's own.
TEST(TickCount, TheSystemCountIsGetTickCount)
{
    const quint32 before = GetTickCount();
    const quint32 tick = systemTickCount();
    const quint32 after = GetTickCount();
    // Unsigned differences, so the check holds across the wrap at 2^32.
    EXPECT_LE(quint32(tick - before), quint32(after - before))
        << "tick count " << tick << ", GetTickCount " << before << " then " << after;
}

} // namespace
