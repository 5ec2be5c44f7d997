#pragma once

#include "platform/soundoutput.h"

#include <memory>

// The sound output of the system the program is built for: libcanberra's
// (canberraoutput.h) on Linux, winmm's on Windows (winmmoutput.cpp).
std::unique_ptr<SoundOutput> makeSystemSoundOutput();
