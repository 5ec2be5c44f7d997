#include "platform/tickcount.h"

quint32 systemTickCount()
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
