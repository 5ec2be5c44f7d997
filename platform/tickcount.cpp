#include "platform/tickcount.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <vector>

namespace {

// KOLBRIX_TEST_TICKS: decimal numbers below 2^32 parted by commas, or
// nothing (an empty list) when it is unset or anything else.
std::vector<quint32> testTicks()
{
    std::vector<quint32> ticks;
    const QString text = qEnvironmentVariable("KOLBRIX_TEST_TICKS");
    for (const QString& number : text.split(u',', Qt::KeepEmptyParts)) {
        bool ok = false;
        const quint32 tick = number.toUInt(&ok);
        if (!ok || !number.front().isDigit())
            return {};
        ticks.push_back(tick);
    }
    return text.isEmpty() ? std::vector<quint32> {} : ticks;
}

} // namespace

quint32 systemTickCount()
{
    static const std::vector<quint32> fixed = testTicks();
    if (fixed.empty())
        return clockTickCount();
    static std::atomic<std::size_t> next {0};
    return fixed[next++ % fixed.size()];
}

quint32 tickCountAt(const timespec& monotonic)
{
    const quint64 ms = quint64(monotonic.tv_sec) * 1000u + quint64(monotonic.tv_nsec) / 1000000u;
    return quint32(ms);
}
