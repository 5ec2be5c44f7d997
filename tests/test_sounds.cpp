// The two synthesised sounds as the build leaves them beside the program:
// a WAV the player accepts, of the right length, clean at both ends.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

// Only 16-bit files get samples: readWav returns nothing when the data chunk is at any other
// depth, since it never reads that chunk.
struct Wav {
    int format = 0, channels = 0, rate = 0, bits = 0;
    std::vector<int> samples; // first channel only
};

// Builds an unsigned value from `size` bytes at `at`, least significant first, by shifting in from
// the last byte down; bytes 0x34 0x12 with size 2 give 0x1234. Callers must keep at + size within
// `bytes`.
std::uint32_t le(const QByteArray& bytes, qsizetype at, int size)
{
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

// Walks the RIFF chunks; any chunk order, unknown chunks skipped.
std::optional<Wav> readWav(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return std::nullopt;
    // The RIFF size counts everything after itself and the tag, so a cut or padded file fails
    // here.
    if (le(bytes, 4, 4) != static_cast<std::uint32_t>(bytes.size() - 8))
        return std::nullopt;
    Wav wav;
    bool haveFormat = false, haveData = false;
    qsizetype at = 12;
    // Fewer than eight trailing bytes cannot hold a chunk header and are ignored.
    while (at + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(at, 4);
        const qsizetype size = le(bytes, at + 4, 4);
        const qsizetype body = at + 8;
        // A chunk that claims more bytes than remain rejects the whole file rather than being read
        // short.
        if (body + size > bytes.size())
            return std::nullopt;
        if (id == "fmt " && size >= 16) {
            wav.format = int(le(bytes, body, 2));
            wav.channels = int(le(bytes, body + 2, 2));
            wav.rate = int(le(bytes, body + 4, 4));
            wav.bits = int(le(bytes, body + 14, 2));
            const int blockAlign = int(le(bytes, body + 12, 2));
            // The header must agree with itself: mono 16-bit gives a block of 2 bytes, stereo
            // 16-bit at 44100 Hz gives 4 bytes and 176400 bytes a second.
            if (wav.channels <= 0 || blockAlign != wav.channels * wav.bits / 8
                || le(bytes, body + 8, 4) != std::uint32_t(wav.rate * blockAlign))
                return std::nullopt;
            haveFormat = true;
        } else if (id == "data" && haveFormat && wav.bits == 16) {
            // Steps one whole frame at a time and keeps its first 16-bit value; in stereo the step
            // is 4 bytes, and a partial last frame is dropped.
            for (qsizetype i = body; i + 2 * wav.channels <= body + size; i += 2 * wav.channels)
                wav.samples.push_back(static_cast<std::int16_t>(le(bytes, i, 2)));
            haveData = true;
        }
        // Chunks of odd size are followed by one pad byte: a 7-byte body puts the next header 8
        // bytes on.
        at = body + size + (size & 1);
    }
    if (!haveFormat || !haveData)
        return std::nullopt;
    return wav;
}

QString soundPath(const char* name)
{
    // Pastes string literals, so the build must define KOLBRIX_SOUND_DIR as one.
    return QStringLiteral(KOLBRIX_SOUND_DIR "/") + QLatin1String(name);
}

// The range is cut to the vector's end; an empty range gives 0.
int peakOf(const std::vector<int>& samples, std::size_t from, std::size_t to)
{
    int peak = 0;
    for (std::size_t i = from; i < to && i < samples.size(); ++i)
        peak = std::max(peak, std::abs(samples[i]));
    return peak;
}

struct Sound {
    const char* name;
    // Accepted length in seconds, bounds included.
    double minSeconds, maxSeconds;
};

const Sound kSounds[] = {
    {"Sonrotation.wav", 1.7, 1.9}, // a reel spin
    {"Songain.wav", 0.6, 1.3},     // a short win jingle
};

TEST(Sounds, ArePcmWavOfTheirLength)
{
    for (const Sound& sound : kSounds) {
        SCOPED_TRACE(sound.name);
        const std::optional<Wav> wav = readWav(soundPath(sound.name));
        ASSERT_TRUE(wav) << "not a readable WAV";
        EXPECT_EQ(wav->format, 1) << "PCM";
        EXPECT_EQ(wav->bits, 16);
        EXPECT_EQ(wav->rate, 44100);
        EXPECT_GE(wav->channels, 1);
        EXPECT_LE(wav->channels, 2);
        // Samples hold one value per frame, so this is the length whatever the channel count:
        // 79380 frames at 44100 Hz give 1.8 s.
        const double seconds = double(wav->samples.size()) / wav->rate;
        EXPECT_GE(seconds, sound.minSeconds);
        EXPECT_LE(seconds, sound.maxSeconds);
    }
}

TEST(Sounds, StartAndEndInSilenceAndNeverClip)
{
    for (const Sound& sound : kSounds) {
        SCOPED_TRACE(sound.name);
        const std::optional<Wav> wav = readWav(soundPath(sound.name));
        ASSERT_TRUE(wav);
        const std::vector<int>& s = wav->samples;
        // At 44100 Hz this is 88 samples; the assertion below keeps both edge windows apart and
        // the vector non-empty.
        const std::size_t edge = std::size_t(wav->rate) / 500; // 2 ms
        ASSERT_GT(s.size(), 4 * edge);
        // A jump from or to silence is what clicks in the loudspeaker.
        EXPECT_LE(std::abs(s.front()), 32);
        EXPECT_LE(std::abs(s.back()), 32);
        EXPECT_LE(peakOf(s, 0, edge), 1000) << "loud within 2 ms of the start";
        EXPECT_LE(peakOf(s, s.size() - edge, s.size()), 1000) << "loud within 2 ms of the end";
        const int peak = peakOf(s, 0, s.size());
        EXPECT_LT(peak, 32000) << "at or near full scale";
        EXPECT_GT(peak, 8000) << "too quiet to hear over the game";
    }
}

// Times where a sharp attack begins: the first difference keeps clicks and
// drops the low whir under them.
std::vector<double> attacks(const Wav& wav)
{
    // diff[0] stays 0, as the first sample has no predecessor.
    std::vector<int> diff(wav.samples.size(), 0);
    for (std::size_t i = 1; i < wav.samples.size(); ++i)
        diff[i] = std::abs(wav.samples[i] - wav.samples[i - 1]);
    // A quarter of the sharpest step, so the bar follows the sound's own loudness.
    const int threshold = peakOf(diff, 0, diff.size()) / 4;
    const std::size_t holdOff = std::size_t(wav.rate) / 100; // 10 ms
    std::vector<double> times;
    std::size_t last = 0;
    for (std::size_t i = 0; i < diff.size(); ++i) {
        // A new attack needs more than holdOff quiet samples (441 at 44100 Hz) since the last loud
        // one; the else branch moves `last` on, so one long loud stretch counts once.
        if (diff[i] > threshold && (times.empty() || i - last > holdOff)) {
            times.push_back(double(i) / wav.rate);
            last = i;
        } else if (diff[i] > threshold) {
            last = i;
        }
    }
    return times;
}

TEST(Sounds, SpinIsARatchetThatSlowsDown)
{
    const std::optional<Wav> wav = readWav(soundPath("Sonrotation.wav"));
    ASSERT_TRUE(wav);
    const std::vector<double> clicks = attacks(*wav);
    ASSERT_GE(clicks.size(), 10u) << "expected a run of clicks";
    const auto gap = [&](std::size_t i) { return clicks[i + 1] - clicks[i]; };
    // Averages of the first three and last three gaps; the ten clicks asserted above make gap(n -
    // 4) valid.
    const double early = (gap(0) + gap(1) + gap(2)) / 3;
    const std::size_t n = clicks.size();
    const double late = (gap(n - 2) + gap(n - 3) + gap(n - 4)) / 3;
    EXPECT_GT(late, 2.5 * early) << "clicks every " << early << " s at first, " << late
                                 << " s at the end";
    EXPECT_LE(early, 0.05) << "a spinning reel clicks fast";
}

// Zero crossings per second: a rough pitch that is enough to tell a rising
// arpeggio from a falling or flat one.
double crossingRate(const Wav& wav, double from, double to)
{
    const std::size_t a = std::size_t(from * wav.rate), b = std::size_t(to * wav.rate);
    int crossings = 0;
    // A sign change counts as a crossing, with zero taken as positive; the rate divides by the
    // asked window even where the samples end sooner.
    for (std::size_t i = a + 1; i < b && i < wav.samples.size(); ++i)
        crossings += (wav.samples[i - 1] < 0) != (wav.samples[i] < 0);
    return crossings / (to - from);
}

TEST(Sounds, JingleRises)
{
    const std::optional<Wav> wav = readWav(soundPath("Songain.wav"));
    ASSERT_TRUE(wav);
    // A 60 ms window at the start against 100 ms around the middle.
    const double first = crossingRate(*wav, 0.01, 0.07);
    const double last = crossingRate(*wav, 0.45, 0.55);
    EXPECT_GT(last, 1.5 * first) << first << " crossings/s at first, " << last << " later";
}

} // namespace
