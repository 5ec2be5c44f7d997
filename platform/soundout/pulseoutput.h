#pragma once

#include "platform/soundoutput.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// Sound through the desktop's sound server, spoken to in the PulseAudio
// protocol that PulseAudio and PipeWire both serve. Gives nothing when the
// output cannot be set up at all; a missing server only means silence.
std::unique_ptr<SoundOutput> makePulseOutput();

// A sound file read whole, as 16-bit samples with the channels interleaved.
struct Wave {
    int rate = 0;
    int channels = 0;
    std::vector<std::int16_t> samples;
};

// The sound in `path`, or nothing when it is not a sound file that we
// would play: unreadable, not sound, empty, or far longer than a game's.
std::optional<Wave> readWave(const QString& path);
