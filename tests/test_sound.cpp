// Where sounds are looked for, and that a missing or bad file is harmless.
#include "platform/sound.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(Sound, LooksInItsFoldersInOrderAndNeverInTheCurrentFolder)
{
    QTemporaryDir exe, data, cwd;
    writeFile(data.filePath("Songain.wav"), "RIFF");
    writeFile(exe.filePath("Sonrotation.wav"), "RIFF");
    writeFile(data.filePath("Sonrotation.wav"), "RIFF");
    writeFile(cwd.filePath("Other.wav"), "RIFF");
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(cwd.path()));

    SoundPlayer player({exe.path(), data.path()});
    EXPECT_EQ(player.locate("Sonrotation.wav"), QDir(exe.path()).absoluteFilePath("Sonrotation.wav"));
    EXPECT_EQ(player.locate("Songain.wav"), QDir(data.path()).absoluteFilePath("Songain.wav"));
    EXPECT_EQ(player.locate("Other.wav"), QString());

    QDir::setCurrent(before);
}

TEST(Sound, OnlyBareNamesAreLookedUp)
{
    QTemporaryDir root;
    QDir(root.path()).mkdir("data");
    writeFile(root.filePath("secret.wav"), "RIFF");
    SoundPlayer player({root.filePath("data")});
    for (const char* name : {"../secret.wav", "/etc/passwd", "..", ".", "", "a\\b.wav"})
        EXPECT_EQ(player.locate(QString::fromLatin1(name)), QString()) << name;
}

TEST(Sound, MissingOrBadFilesPlayNothingAndDoNotStopTheGame)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("bad.wav"), "this is not a wave file");
    SoundPlayer player({dir.path()});
    player.play("missing.wav");
    player.play("bad.wav");
    player.play("bad.wav"); // the second stops the first
    SUCCEED();
}

} // namespace
