// Sound on Linux: the installed data folder after the program's own, and
// the output, with no sound server (it is heard in the display tests).
#include "platform/sound.h"
#include "platform/soundout/canberraoutput.h"
#include "wavebytes.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>

namespace {

using namespace std::chrono_literals;

// Installed, the program is in <prefix>/games and its sounds in
// <prefix>/share/games/kolbrix.
TEST(SoundLookup, ThenTheDataFolderBesideTheProgramsFolder)
{
    const QStringList folders = SoundPlayer::defaultFolders();
    ASSERT_EQ(folders.size(), 2);
    EXPECT_EQ(folders[1], QDir::cleanPath(QCoreApplication::applicationDirPath()
                                          + QStringLiteral("/../share/games/kolbrix")));
}

TEST(CanberraOutput, WithNoSoundServerEveryCallReturnsAndPlaysNothing)
{
    QTemporaryDir dir;
    const QString wave = dir.filePath("a.wav");
    writeFile(wave, waveFile(1, 16, 1, {0, 1000, -1000, 0}));
    writeFile(dir.filePath("client.conf"), "autospawn = no\n");
    // A server's socket that nothing listens on, and no server started.
    qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(dir.filePath("no-server")));
    qputenv("PULSE_CLIENTCONFIG", QFile::encodeName(dir.filePath("client.conf")));
    {
        std::unique_ptr<SoundOutput> out = makeCanberraOutput();
        ASSERT_TRUE(out);
        out->prepare(wave);
        for (int i = 0; i < 3; ++i)
            out->play(wave, SoundOutput::Clock::now() + 1s);
        out->play(QString(), SoundOutput::Clock::now() + 1s);
    }
    qunsetenv("PULSE_SERVER");
    qunsetenv("PULSE_CLIENTCONFIG");
}

} // namespace
