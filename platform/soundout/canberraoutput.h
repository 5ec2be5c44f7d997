#pragma once

#include "platform/soundoutput.h"

#include <memory>

// Sound through the desktop's sound server, by libcanberra's PulseAudio
// driver, which PulseAudio and PipeWire's pulse server both serve. A
// missing server only means silence until one is there.
std::unique_ptr<SoundOutput> makeCanberraOutput();
