#pragma once

#include <QString>

#include <chrono>

// What makes the game's sounds heard. The sound player calls it from a
// thread of its own, one call at a time, so an output may take its time or
// wait on its sound server without ever holding the window.
class SoundOutput {
public:
    using Clock = std::chrono::steady_clock;

    virtual ~SoundOutput() = default;
    // Gets a sound file ready to start at once when played later.
    virtual void prepare(const QString& path) = 0;
    // Stops the sound under way, then starts `path` unless it is empty. A
    // start that the sound server lets through only after `startBy` (it had
    // to be connected to first, say) would be out of step with the game,
    // and is given up.
    virtual void play(const QString& path, Clock::time_point startBy) = 0;
};
