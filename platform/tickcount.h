#pragma once

#include <QtGlobal>

#include <ctime>

// Milliseconds since the system started, wrapping at 2^32 like the tick count
// the game seeds its draw with.
//
// For the real-display tests alone: with KOLBRIX_TEST_TICKS set to a list of
// numbers ("17,4242,9"), it returns them in turn, over and over, instead of
// the clock, so that the draws seeded with it show cards the test knows.
// Unset, as for every player, or not such a list, it is the clock.
quint32 systemTickCount();

// The system's count itself, whatever a test asks for: the monotonic
// clock's milliseconds (tickcount_posix.cpp); GetTickCount on Windows.
quint32 clockTickCount();

// The tick count at one reading of the monotonic clock.
quint32 tickCountAt(const timespec& monotonic);
