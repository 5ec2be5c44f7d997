#include "synth.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>

namespace synth {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

std::size_t samplesFor(double seconds)
{
    return static_cast<std::size_t>(std::lround(seconds * kSampleRate));
}

// A fixed-seed xorshift: noise that is the same on every build.
class Noise {
public:
    double next()
    {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<double>(state_) / 2147483648.0 - 1.0;
    }

private:
    std::uint32_t state_ = 0x2545F491u;
};

// One tooth of the ratchet snapping past the pawl: a very short noise tick
// for the snap, a ringing metallic ping and a duller knock of the body.
void addClick(Signal& out, double at, double loudness, Noise& noise)
{
    const std::size_t start = samplesFor(at);
    const std::size_t length = samplesFor(0.018);
    double previous = 0;
    for (std::size_t i = 0; i < length && start + i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        const double white = noise.next();
        const double crisp = white - previous; // first difference: keeps the highs
        previous = white;
        const double snap = 0.6 * crisp * std::exp(-t / 0.0009);
        const double ping = 0.5 * std::sin(kTwoPi * 2350 * t) * std::exp(-t / 0.0022);
        const double knock = 0.45 * std::sin(kTwoPi * 610 * t) * std::exp(-t / 0.0045);
        out[start + i] += loudness * (snap + ping + knock);
    }
}

// A struck bell: a few inharmonic partials, the higher ones dying sooner.
void addBell(Signal& out, double at, double frequency, double loudness)
{
    struct Partial {
        double ratio, level, decay;
    };
    static constexpr Partial partials[] = {
        {1.0, 1.0, 0.42}, {2.0, 0.45, 0.28}, {2.76, 0.3, 0.16}, {4.07, 0.18, 0.1}, {5.4, 0.1, 0.07},
    };
    const double attack = 0.004;
    const std::size_t start = samplesFor(at);
    for (std::size_t i = start; i < out.size(); ++i) {
        const double t = static_cast<double>(i - start) / kSampleRate;
        const double rise = t < attack ? 0.5 - 0.5 * std::cos(std::numbers::pi * t / attack) : 1.0;
        double sum = 0;
        for (const Partial& partial : partials)
            sum += partial.level * std::exp(-t / partial.decay)
                * std::sin(kTwoPi * frequency * partial.ratio * t);
        out[i] += loudness * rise * sum;
    }
}

} // namespace

Signal reelSpin()
{
    const double duration = 1.8;
    Signal out(samplesFor(duration), 0.0);
    Noise noise;

    // The clicks come further apart as the reels lose speed, and softer.
    double at = 0.012, gap = 0.026;
    while (at < duration - 0.1) {
        const double progress = at / duration;
        addClick(out, at, 1.0 - 0.45 * progress, noise);
        at += gap;
        gap *= 1.065;
    }

    // The whir: a hum whose pitch and level follow the reels' speed, with
    // a breath of low-passed noise for the air the reels stir.
    double phase = 0, air = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        const double speed = std::exp(-1.1 * t); // 1 at the start, about 0.14 at the end
        phase += kTwoPi * (45 + 85 * speed) / kSampleRate;
        air += 0.04 * (noise.next() - air);
        const double hum = std::sin(phase) + 0.35 * std::sin(2 * phase) + 0.15 * std::sin(3 * phase);
        out[i] += speed * (0.16 * hum + 0.5 * air);
    }

    finish(out, 0.7, 0.01, 0.12);
    return out;
}

Signal winJingle()
{
    const double duration = 1.0;
    Signal out(samplesFor(duration), 0.0);
    // C major climbing an octave and a third, each note a little brighter.
    const double notes[] = {523.25, 659.26, 783.99, 1046.5, 1318.5};
    const double spacing = 0.085;
    for (std::size_t n = 0; n < std::size(notes); ++n)
        addBell(out, 0.005 + n * spacing, notes[n], 0.55 + 0.1 * static_cast<double>(n));
    finish(out, 0.7, 0.004, 0.15);
    return out;
}

void finish(Signal& signal, double peak, double fadeInSeconds, double fadeOutSeconds)
{
    double loudest = 0;
    for (const double s : signal)
        loudest = std::max(loudest, std::abs(s));
    if (loudest > 0)
        for (double& s : signal)
            s *= peak / loudest;

    // Raised-cosine ramps: smooth at both ends, reaching exactly zero.
    const std::size_t in = std::min(samplesFor(fadeInSeconds), signal.size());
    for (std::size_t i = 0; i < in; ++i)
        signal[i] *= 0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(i) / in);
    const std::size_t outLength = std::min(samplesFor(fadeOutSeconds), signal.size());
    for (std::size_t i = 0; i < outLength; ++i) {
        const std::size_t k = signal.size() - 1 - i; // i samples before the end
        signal[k] *= 0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(i) / outLength);
    }
}

std::vector<std::uint8_t> toWav(const Signal& signal)
{
    const std::uint32_t channels = 1, bits = 16;
    const std::uint32_t blockAlign = channels * bits / 8;
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(signal.size()) * blockAlign;

    std::vector<std::uint8_t> bytes;
    bytes.reserve(44 + dataBytes);
    auto tag = [&](const char* fourCC) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<std::uint8_t>(fourCC[i]));
    };
    auto le = [&](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    tag("RIFF");
    le(36 + dataBytes, 4);
    tag("WAVE");
    tag("fmt ");
    le(16, 4);
    le(1, 2); // PCM
    le(channels, 2);
    le(kSampleRate, 4);
    le(kSampleRate * blockAlign, 4);
    le(blockAlign, 2);
    le(bits, 2);
    tag("data");
    le(dataBytes, 4);
    for (const double s : signal) {
        const long value = std::lround(std::clamp(s, -1.0, 1.0) * 32767.0);
        le(static_cast<std::uint32_t>(static_cast<std::int32_t>(value)) & 0xFFFFu, 2);
    }
    return bytes;
}

bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

} // namespace synth
