// Program entry: the application, its one window, the event loop.
#include "main/formappli.h"
#include "platform/platform.h"
#include "platform/sound.h"

#include <QApplication>
#include <QIcon>
#include <QScreen>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

bool hasDisplay()
{
    // An explicit platform (offscreen, wayland, …) is the user's call.
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// `kolbrix --check-sounds`: where each sound would be played from, for the
// install check. Exit 0 when both and the sound output module are found.
int checkSounds()
{
    SoundPlayer player;
    int missing = 0;
    if (player.locateModule().isEmpty()) {
        std::printf("missing: kolbrix-sound.so\n");
        ++missing;
    }
    for (const char* name : {"Sonrotation.wav", "Songain.wav"}) {
        const QString path = player.locate(QString::fromLatin1(name));
        if (path.isEmpty()) {
            std::printf("missing: %s\n", name);
            ++missing;
        } else {
            std::printf("%s\n", qPrintable(path));
        }
    }
    return missing == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const bool soundCheck = argc == 2 && std::strcmp(argv[1], "--check-sounds") == 0;
    if (!soundCheck && !hasDisplay()) {
        std::fprintf(stderr, "Kolbrix : aucun écran n'est disponible (DISPLAY n'est pas défini). "
                             "Lancez le jeu depuis une session graphique.\n"
                             "Kolbrix: no display available (DISPLAY is not set).\n");
        return 2;
    }
    if (soundCheck)
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kolbrix"));
    QApplication::setApplicationDisplayName(QStringLiteral("Kolbrix"));
    QGuiApplication::setDesktopFileName(QStringLiteral("kolbrix"));
    QApplication::setWindowIcon(KolbrixIcon());
    if (soundCheck)
        return checkSounds();

    int rc;
    {
        SystemPlatform platform;
        auto form = std::make_unique<TFormAppli>(platform);
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect area = screen->availableGeometry();
            QRect frame(QPoint(0, 0), form->size());
            frame.moveCenter(area.center());
            form->move(frame.topLeft());
        }
        form->show();
        rc = app.exec();
        // The window goes only once the loop has ended.
    }
    return rc;
}
