// Program entry: the command line, the application, its one window and the
// event loop. The real platform is wired together here and nowhere else.
#include "app/systemplatform.h"
#include "app/termination.h"
#include "main/formappli.h"
#include "main/sounds.h"
#include "platform/sound.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QLibraryInfo>
#include <QIcon>
#include <QScreen>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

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

// Whether Qt has a platform plugin named `platform` (its file in one of
// the folders Qt reads them from), so that Qt does not abort for want of it.
bool platformPluginPresent(const QByteArray& platform, const QCommandLineParser& parser)
{
    QStringList folders;
    if (parser.isSet(QStringLiteral("platformpluginpath")))
        folders << parser.value(QStringLiteral("platformpluginpath"));
    folders << qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH").split(u':', Qt::SkipEmptyParts);
    folders << QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms");
    // "wayland" is libqwayland-generic.so, "wayland-egl" libqwayland-egl.so;
    // the others are libq<name>.so. Its arguments follow a colon.
    const QString name = QString::fromLocal8Bit(platform).section(u':', 0, 0);
    const QString file = name == QLatin1String("wayland") ? QStringLiteral("libqwayland-*.so")
                                                           : QStringLiteral("libq%1.so").arg(name);
    for (const QString& folder : std::as_const(folders))
        if (!QDir(folder).entryList({file}, QDir::Files).isEmpty())
            return true;
    return false;
}

// The display the game will show on, checked before Qt touches it. Qt itself
// aborts on an X display it cannot open, on a screen number the server does
// not have, and on a platform whose plugin is missing; the player gets a
// plain sentence instead. The X connection of the check is held until Qt has
// its own: a server that resets when its last client leaves (Xvfb, xinit)
// would otherwise be resetting as Qt connects.
class DisplayCheck {
public:
    explicit DisplayCheck(const QCommandLineParser& parser) { why_ = check(parser); }
    ~DisplayCheck() { release(); }
    DisplayCheck(const DisplayCheck&) = delete;
    DisplayCheck& operator=(const DisplayCheck&) = delete;

    // Why no window can be shown, or empty when one can.
    const QString& why() const { return why_; }
    // Once Qt has its own connection.
    void release()
    {
        if (held_)
            xcb_disconnect(std::exchange(held_, nullptr));
    }

private:
    QString why_;
    xcb_connection_t* held_ = nullptr;

    // Qt's -platform and -display options win over the environment, as in Qt.
    QString check(const QCommandLineParser& parser)
    {
        const auto setting = [&parser](const char* option, const char* variable) {
            const QString name = QString::fromLatin1(option);
            return parser.isSet(name) ? parser.value(name).toLocal8Bit() : qgetenv(variable);
        };
        const QByteArray platform = setting("platform", "QT_QPA_PLATFORM");
        // With no platform named, Qt tries Wayland when WAYLAND_DISPLAY is
        // set, then X.
        const bool wayland = platform.startsWith("wayland");
        const bool waylandFirst =
            platform.isEmpty() && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
        if ((wayland || waylandFirst) && waylandAnswers()) {
            if (platformPluginPresent(wayland ? platform : QByteArray("wayland"), parser))
                return {};
            if (wayland)
                return QStringLiteral("le module Wayland de Qt (« %1 ») n'est pas installé")
                    .arg(QString::fromLocal8Bit(platform));
            // Qt goes on to X.
        }
        if (wayland)
            return QStringLiteral("le serveur Wayland « %1 » ne répond pas")
                .arg(qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0")));
        // Another platform (offscreen, vnc, …) is the user's explicit call;
        // a list of them Qt tries in turn.
        if (!platform.isEmpty() && !platform.startsWith("xcb")) {
            if (platform.contains(';') || platformPluginPresent(platform, parser))
                return {};
            return QStringLiteral("le module « %1 » de Qt n'est pas installé")
                .arg(QString::fromLocal8Bit(platform));
        }
        const QByteArray display = setting("display", "DISPLAY");
        if (display.isEmpty())
            return QStringLiteral("DISPLAY n'est pas défini");
        const QString shown = QString::fromLocal8Bit(display);
        int screen = 0;
        held_ = xcb_connect(display.constData(), &screen);
        if (xcb_connection_has_error(held_) != 0)
            return QStringLiteral("l'écran « %1 » ne répond pas").arg(shown);
        if (screen < 0 || screen >= xcb_setup_roots_length(xcb_get_setup(held_)))
            return QStringLiteral("l'écran « %1 » n'existe pas sur ce serveur").arg(shown);
        return {};
    }
};

void sayNoDisplay(const QString& why)
{
    std::fprintf(stderr,
                 "Kolbrix : aucun écran n'est disponible (%s). "
                 "Lancez le jeu depuis une session graphique.\n"
                 "Kolbrix: no display available (%s).\n",
                 qPrintable(why), qPrintable(why));
}

// The command line: the program's own options and Qt's, which QApplication
// reads itself (accepted, not shown in the help).
struct CommandLine {
    QCommandLineParser parser;
    QCommandLineOption help;
    QCommandLineOption version;
    QCommandLineOption checkSounds {
        QStringLiteral("check-sounds"),
        QStringLiteral("Affiche où chaque son du jeu serait lu, puis quitte.")};

    CommandLine()
        : help(parser.addHelpOption())
        , version(parser.addVersionOption())
    {
        parser.setApplicationDescription(QStringLiteral(
            "Kolbrix, machine à sous à quatre rouleaux de cartes à jouer."));
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.addOption(checkSounds);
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
    }

    // Reads the arguments; an exit code when the program ends here (help,
    // version, a wrong option), none when it goes on.
    std::optional<int> read(int argc, char** argv)
    {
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
        // --help-all, which Qt adds with --help, shows the same text: Qt's
        // own options are accepted but not listed.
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
        return std::nullopt;
    }
};

void setUpApplication()
{
    QApplication::setApplicationDisplayName(QStringLiteral("Kolbrix"));
    // The Wayland app id and the desktop entry's name.
    QGuiApplication::setDesktopFileName(QStringLiteral("kolbrix"));
}

void centreOnScreen(QWidget* window)
{
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), window->size());
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
}

// The window on the real platform, until the player ends the game.
int play(QApplication& app)
{
    SystemPlatform platform;
    auto form = std::make_unique<TFormAppli>(platform);
    FormAppli = form.get();
    // The win message and any other window show the game's icon too: the
    // window's own, shared rather than read a second time.
    QApplication::setWindowIcon(form->windowIcon());
    centreOnScreen(form.get());
    closeOnTermination(form.get());
    form->show();
    const int rc = app.exec();
    // The window goes only once the loop has ended.
    FormAppli = nullptr;
    return rc;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication::setApplicationName(QStringLiteral("kolbrix"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KOLBRIX_VERSION));

    // The command line is read before any window system is touched, so help,
    // version and a wrong option need no display.
    CommandLine commandLine;
    if (const auto done = commandLine.read(argc, argv))
        return *done;

    const bool soundCheck = commandLine.parser.isSet(commandLine.checkSounds);
    std::optional<DisplayCheck> display;
    if (soundCheck) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    } else if (display.emplace(commandLine.parser); !display->why().isEmpty()) {
        sayNoDisplay(display->why());
        return Usage;
    }

    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication app(argc, argv);
    // Qt has its own connection now.
    display.reset();
    setUpApplication();
    if (soundCheck)
        return checkSounds();
    return play(app);
}
