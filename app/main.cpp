// Program entry: the command line, the application, its one window and the
// event loop. The real platform is wired together here and nowhere else.
#include "app/systemplatform.h"
#include "app/termination.h"
#include "main/formappli.h"
#include "main/sounds.h"
#include "platform/sound.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QScreen>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstring>
#include <memory>

// The program's one window, from its creation to the end of the event loop.
TFormAppli* FormAppli = nullptr;

namespace {

enum ExitCode { Ok = 0, Failed = 1, Usage = 2 };

// `kolbrix --check-sounds`: where each sound would be played from, for the
// install check. Succeeds when both are found.
int checkSounds()
{
    int missing = 0;
    for (const char* name : {sounds::kSpin, sounds::kWin}) {
        const QString path = SoundPlayer::locate(QString::fromLatin1(name));
        if (path.isEmpty()) {
            std::printf("missing: %s\n", name);
            ++missing;
        } else {
            std::printf("%s\n", qPrintable(path));
        }
    }
    return missing == 0 ? Ok : Failed;
}

// Whether a Wayland compositor accepts clients on WAYLAND_DISPLAY (a socket
// name in XDG_RUNTIME_DIR, or a path; wayland-0 when unset), where Qt's
// Wayland plugin would connect.
bool waylandAnswers()
{
    QByteArray path = qgetenv("WAYLAND_DISPLAY");
    if (path.isEmpty())
        path = "wayland-0";
    if (!path.startsWith('/'))
        path = qgetenv("XDG_RUNTIME_DIR") + '/' + path;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (std::size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool answered =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return answered;
}

// Why no window can be shown, or empty when one can. Qt itself would abort
// on an X display it cannot open; the player gets a plain sentence instead.
// Qt's -platform and -display options win over the environment, as in Qt.
QString whyNoDisplay(const QCommandLineParser& parser)
{
    const auto setting = [&parser](const char* option, const char* variable) {
        const QString name = QString::fromLatin1(option);
        return parser.isSet(name) ? parser.value(name).toLocal8Bit() : qgetenv(variable);
    };
    const QByteArray platform = setting("platform", "QT_QPA_PLATFORM");
    // With no platform named, Qt tries Wayland when WAYLAND_DISPLAY is set,
    // then X.
    const bool wayland = platform.startsWith("wayland");
    if ((wayland || (platform.isEmpty() && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")))
        && waylandAnswers())
        return {};
    if (wayland)
        return QStringLiteral("le serveur Wayland « %1 » ne répond pas")
            .arg(qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0")));
    // Another platform (offscreen, vnc, …) is the user's explicit call.
    if (!platform.isEmpty() && !platform.startsWith("xcb"))
        return {};
    const QByteArray display = setting("display", "DISPLAY");
    if (display.isEmpty())
        return QStringLiteral("DISPLAY n'est pas défini");
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    const bool opened = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    if (!opened)
        return QStringLiteral("l'écran « %1 » ne répond pas").arg(QString::fromLocal8Bit(display));
    return {};
}

void sayNoDisplay(const QString& why)
{
    std::fprintf(stderr,
                 "Kolbrix : aucun écran n'est disponible (%s). "
                 "Lancez le jeu depuis une session graphique.\n"
                 "Kolbrix: no display available (%s).\n",
                 qPrintable(why), qPrintable(why));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication::setApplicationName(QStringLiteral("kolbrix"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KOLBRIX_VERSION));

    // The command line is read before any window system is touched, so help,
    // version and a wrong option need no display.
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Kolbrix, machine à sous à quatre rouleaux de cartes à jouer."));
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption checkSoundsOption(
        QStringLiteral("check-sounds"),
        QStringLiteral("Affiche où chaque son du jeu serait lu, puis quitte."));
    parser.addOption(checkSoundsOption);
    // Qt's own options, which QApplication reads itself; accepted, not shown.
    for (const char* qtOption : {"platform", "platformpluginpath", "platformtheme", "plugin",
                                 "display", "style", "stylesheet", "qwindowgeometry",
                                 "qwindowtitle", "qwindowicon", "session"}) {
        QCommandLineOption option(QString::fromLatin1(qtOption));
        option.setValueName(QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* qtFlag : {"reverse", "widgetcount", "nograb", "dograb", "sync"}) {
        QCommandLineOption option(QString::fromLatin1(qtFlag));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "kolbrix: %s\nkolbrix --help en dit plus.\n",
                     qPrintable(parser.errorText()));
        return Usage;
    }
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "kolbrix: argument inattendu : %s\nkolbrix --help en dit plus.\n",
                     qPrintable(parser.positionalArguments().constFirst()));
        return Usage;
    }
    // --help-all, which Qt adds with --help, shows the same text: Qt's own
    // options are accepted but not listed.
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        std::fputs(qPrintable(parser.helpText().replace(QStringLiteral("<executable_name>"),
                                                        QStringLiteral("kolbrix"))),
                   stdout);
        return Ok;
    }
    if (parser.isSet(version)) {
        std::printf("kolbrix %s\n", KOLBRIX_VERSION);
        return Ok;
    }

    const bool soundCheck = parser.isSet(checkSoundsOption);
    if (soundCheck) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    } else if (const QString why = whyNoDisplay(parser); !why.isEmpty()) {
        sayNoDisplay(why);
        return Usage;
    }

    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Kolbrix"));
    // The Wayland app id and the desktop entry's name.
    QGuiApplication::setDesktopFileName(QStringLiteral("kolbrix"));
    if (soundCheck)
        return checkSounds();

    int rc;
    {
        SystemPlatform platform;
        auto form = std::make_unique<TFormAppli>(platform);
        FormAppli = form.get();
        // The win message and any other window show the game's icon too: the
        // window's own, shared rather than read a second time.
        QApplication::setWindowIcon(form->windowIcon());
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame(QPoint(0, 0), form->size());
            frame.moveCenter(screen->availableGeometry().center());
            form->move(frame.topLeft());
        }
        closeOnTermination(form.get());
        form->show();
        rc = app.exec();
        // The window goes only once the loop has ended.
        FormAppli = nullptr;
    }
    return rc;
}
