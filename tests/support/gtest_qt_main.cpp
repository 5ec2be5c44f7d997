// GoogleTest entry for tests that need a QApplication (widgets, pixmaps,
// fonts). Runs on whatever QT_QPA_PLATFORM says; ctest sets offscreen.
#include "platform/settingsformat.h"
#include "testsystem.h"

#include <QApplication>
#include <QSettings>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // The offscreen platform's own screen (800 x 600) is narrower than the
    // window: the tests get a large one, and beside it the small and the
    // dense screens a window must fit in.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen")
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" KOLBRIX_TEST_SCREENS);
    // Settings the game keeps (the mute) take the program's form and go to
    // a test location, never the user's own.
    QSettings::setDefaultFormat(settingsFormat());
    useTestHome();
    QApplication app(argc, argv);
    startTestEventLoops();
    // As the program names itself, so that QSettings() finds the game's file.
    QCoreApplication::setOrganizationName(QStringLiteral("kolbrix"));
    QCoreApplication::setApplicationName(QStringLiteral("kolbrix"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
