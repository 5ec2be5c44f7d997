// Sound on Windows: looked for beside the program alone, and the output on
// whatever device the machine has (under Wine in the tests, often none):
// every call returns at once, a sound it cannot play plays nothing. It is
// heard in the Windows display tests.
#include "platform/sound.h"
#include "platform/soundout/systemoutput.h"
#include "wavebytes.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <chrono>

namespace {

using namespace std::chrono_literals;
using Clock = SoundOutput::Clock;

// A Windows program's data lies beside it: no folder outside its own.
TEST(SoundLookup, OnlyTheProgramsFolder)
{
    EXPECT_EQ(SoundPlayer::defaultFolders(), QStringList {QCoreApplication::applicationDirPath()});
}

TEST(WinmmOutput, EveryCallReturnsWhateverTheFileAndTheDevice)
{
    QTemporaryDir dir;
    // A path with a space and a letter beyond ASCII, as a player's folder may have.
    const QString wave = dir.filePath(QStringLiteral("son à jouer.wav"));
    QList<qint32> tone;
    for (int i = 0; i < 22050; ++i)
        tone << ((i / 25) % 2 ? 3000 : -3000);
    writeFile(wave, waveFile(1, 16, 1, tone));
    const QString garbage = dir.filePath("garbage.wav");
    writeFile(garbage, "not a sound");
    {
        std::unique_ptr<SoundOutput> out = makeSystemSoundOutput();
        ASSERT_TRUE(out);
        out->prepare(wave);
        for (int i = 0; i < 3; ++i)
            out->play(wave, Clock::now() + 1s);
        out->play(garbage, Clock::now() + 1s);
        out->play(dir.filePath("missing.wav"), Clock::now() + 1s);
        out->play(wave, Clock::now() - 1ms); // too late: stops only
        out->play(wave, Clock::now() + 1s);
        out->play(QString(), Clock::now() + 1s);
        out->play(wave, Clock::now() + 1s);
        // Destroyed while a sound plays.
    }
}

} // namespace
