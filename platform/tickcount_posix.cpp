/*
 * Reads the monotonic clock and leaves the millisecond arithmetic to tickCountAt.
 */
#include "platform/tickcount.h"

quint32 clockTickCount()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return tickCountAt(ts);
}
