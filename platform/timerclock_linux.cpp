// The timers' clock on Linux. X servers and Wayland compositors stamp input
// with the machine's monotonic clock, which is ours, in whole milliseconds;
// a short sleep ends within some microseconds of its time.
#include "platform/timerclock.h"

#include <thread>

std::optional<InputStamps::Clock::time_point> InputStamps::origin() const
{
    return Clock::time_point {};
}

void InputStamps::note(quint64, Clock::time_point) {}

InputStamps& InputStamps::system()
{
    static InputStamps stamps;
    return stamps;
}

std::chrono::steady_clock::duration beatMostEarly()
{
    return std::chrono::milliseconds(1);
}

void waitBriefly(std::chrono::steady_clock::duration span)
{
    std::this_thread::sleep_for(span);
}
