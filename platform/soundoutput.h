#pragma once

#include <QString>

// What makes the game's sounds heard. The sound player drives it from a
// thread of its own: every call but wake() comes from that thread, one at a
// time, so an output may take its time or wait on its sound server without
// ever holding the window.
class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    // Gets a wave file ready to start at once when played later.
    virtual void prepare(const QString& path) = 0;
    // Stops the sound under way, then starts `path` unless it is empty.
    virtual void play(const QString& path) = 0;
    // Runs the output's own work until wake() is called, or returns at once
    // when it was called since the last wait.
    virtual void wait() = 0;
    // Ends the wait under way or the next one. Called from any thread while
    // the output exists; never blocks.
    virtual void wake() = 0;
};
