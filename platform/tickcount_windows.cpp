// The tick count the draw is seeded with is Windows' own: milliseconds since
// the system started, in steps of the scheduler's tick (10 to 16 ms), which
// no timer here is timed by.
#include "platform/tickcount.h"

#include <windows.h>

quint32 clockTickCount()
{
    return GetTickCount();
}
