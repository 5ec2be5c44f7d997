// GoogleTest entry for tests that need a QApplication (widgets, pixmaps,
// fonts). Runs on whatever QT_QPA_PLATFORM says; ctest sets offscreen.
#include "platform/settingsformat.h"
#include "testsystem.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

int main(int argc, char** argv)
{
    // The offscreen platform's own screen (800 x 600) is narrower than the
    // window: the tests get a large one, and beside it the small and the
    // dense screens a window must fit in.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const bool offscreen = platform.isEmpty() || platform == "offscreen";
    // Qt 6.4 reads a platform's options as Latin-1, and a colon ends one:
    // from a checkout whose path goes beyond ASCII the file is read from a
    // copy, named from the folder it lies in while the platform starts.
    const QByteArray screens = KOLBRIX_TEST_SCREENS;
    std::optional<QTemporaryDir> copyDir;
    const QString startedIn = QDir::currentPath();
    const bool plain = std::all_of(screens.begin(), screens.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (offscreen && !plain) {
        copyDir.emplace();
        if (!QFile::copy(QString::fromUtf8(screens), copyDir->filePath(QStringLiteral("screens.json")))
            || !QDir::setCurrent(copyDir->path()))
            qFatal("cannot copy %s into %s", KOLBRIX_TEST_SCREENS, qPrintable(copyDir->path()));
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=screens.json");
    } else if (offscreen) {
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" KOLBRIX_TEST_SCREENS);
    }
    // Settings the game keeps (the mute) take the program's form and go to
    // a test location, never the user's own.
    QSettings::setDefaultFormat(settingsFormat());
    useTestHome();
    QApplication app(argc, argv);
    if (copyDir) {
        // Programs the tests start make their own copy.
        QDir::setCurrent(startedIn);
        qputenv("QT_QPA_PLATFORM", platform);
    }
    startTestEventLoops();
    // As the program names itself, so that QSettings() finds the game's file.
    QCoreApplication::setOrganizationName(QStringLiteral("kolbrix"));
    QCoreApplication::setApplicationName(QStringLiteral("kolbrix"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
