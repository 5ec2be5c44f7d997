#pragma once

#include <QString>

// What actually makes a wave file heard. It lives in a module of its own,
// loaded on the first sound, so the multimedia libraries it needs cost the
// program's start-up nothing.
class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    // Starts `path`, stopping whatever this output still plays; returns at once.
    virtual void play(const QString& path) = 0;
};

// The module's one entry point.
#define KOLBRIX_SOUND_ENTRY "kolbrixCreateSoundOutput"
using CreateSoundOutput = SoundOutput* (*)();
