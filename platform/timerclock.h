#pragma once

#include <QtGlobal>

#include <chrono>
#include <optional>

// What the timers' clock needs from the system it runs on: how the window
// system's stamps on input read on it, and a wait shorter than the event
// loop's millisecond that ends when it should. The clock itself is
// std::chrono::steady_clock, the system's high-resolution monotonic clock
// (CLOCK_MONOTONIC; QueryPerformanceCounter on Windows).

// The clock an input's stamp counts on, as our clock reads it. Stamps are
// whole milliseconds that wrap at 2^32: an input stamped `ms` came in within
// the millisecond that begins `ms` after origin() (modulo 2^32 ms).
class InputStamps {
public:
    using Clock = std::chrono::steady_clock;

    // Where the stamps count from; none while that is not known.
    std::optional<Clock::time_point> origin() const;
    // An input stamped `stampMs` reached the program at `at`: what a window
    // system whose stamps count from a moment of its own is learnt by.
    void note(quint64 stampMs, Clock::time_point at);

    // The program's, told of every input the window system gives it.
    static InputStamps& system();

private:
    std::optional<Clock::time_point> origin_;
};

// How early a timer armed for the whole milliseconds left before its time
// may come: by the fraction of a millisecond left out, as the event loop
// wakes no sooner than asked (Linux); and on Windows by up to a millisecond
// more, as its multimedia timers do.
std::chrono::steady_clock::duration beatMostEarly();

// Waits `span` (under a few milliseconds), not much less, not much more.
void waitBriefly(std::chrono::steady_clock::duration span);
