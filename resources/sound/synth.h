#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The game's two sounds, synthesised rather than recorded so the game ships
// nothing it did not make. Same input, same samples: no clock, no true
// randomness.
namespace synth {

inline constexpr int kSampleRate = 44100;

// Mono samples in -1..1.
using Signal = std::vector<double>;

// A reel spin, about 1.8 s: a ratchet whose clicks slow down over a soft
// whir that sinks in pitch with the reels.
Signal reelSpin();

// A win, about 1 s: a rising arpeggio of bell-like notes.
Signal winJingle();

// Scales so the loudest sample reaches `peak`, then fades the first and
// last moments to silence so playback starts and stops without a click.
void finish(Signal& signal, double peak, double fadeInSeconds, double fadeOutSeconds);

// A 16-bit mono PCM WAV file image of the signal.
std::vector<std::uint8_t> toWav(const Signal& signal);

bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

} // namespace synth
