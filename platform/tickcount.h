#pragma once

#include <QtGlobal>

#include <ctime>

// Milliseconds since the system started, wrapping at 2^32 like the tick count
// the game seeds its draw with.
quint32 systemTickCount();

// The tick count at one reading of the monotonic clock.
quint32 tickCountAt(const timespec& monotonic);
