#include "platform/tickcount.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <vector>

namespace {

// KOLBRIX_TEST_TICKS: decimal numbers below 2^32 parted by commas, or
// nothing (an empty list) when it is unset or anything else.
std::vector<quint32> testTicks()
{
    const char* text = std::getenv("KOLBRIX_TEST_TICKS");
    std::vector<quint32> ticks;
    if (!text)
        return ticks;
    const char* at = text;
    while (true) {
        if (*at < '0' || *at > '9')
            return {};
        char* end = nullptr;
        errno = 0;
        const unsigned long long value = std::strtoull(at, &end, 10);
        if (errno != 0 || value > 0xFFFFFFFFull)
            return {};
        ticks.push_back(quint32(value));
        if (*end == '\0')
            return ticks;
        if (*end != ',')
            return {};
        at = end + 1;
    }
}

} // namespace

quint32 systemTickCount()
{
    static const std::vector<quint32> fixed = testTicks();
    if (fixed.empty())
        return monotonicTickCount();
    static std::atomic<std::size_t> next {0};
    return fixed[next++ % fixed.size()];
}

quint32 monotonicTickCount()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return tickCountAt(ts);
}

quint32 tickCountAt(const timespec& monotonic)
{
    const quint64 ms = quint64(monotonic.tv_sec) * 1000u + quint64(monotonic.tv_nsec) / 1000000u;
    return quint32(ms);
}
