// Program entry: the command line, the application, its one window and the
// event loop. The real platform is wired together here and nowhere else.
#include "app/console.h"
#include "app/systemplatform.h"
#include "app/termination.h"
#include "main/formappli.h"
#include "main/settings.h"
#include "main/sounds.h"
#include "platform/settingsformat.h"
#include "platform/sound.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QScreen>
#include <QSettings>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

// The program's one window, from its creation to the end of the event loop.
TFormAppli* FormAppli = nullptr;

namespace {

enum ExitCode { Ok = 0, Failed = 1, Usage = 2 };

// `kolbrix --check-sounds`: where each sound would be played from, for the
// install check. Succeeds when both are found and are sounds it plays.
int checkSounds()
{
    int bad = 0;
    for (const char* name : {sounds::kSpin, sounds::kWin}) {
        const QString path = SoundPlayer::locate(QString::fromLatin1(name));
        switch (SoundPlayer::playable(path)) {
        case SoundPlayer::Playable::Yes:
            std::printf("%s\n", qPrintable(path));
            continue;
        case SoundPlayer::Playable::Missing:
            std::printf("missing: %s\n", name);
            break;
        case SoundPlayer::Playable::NotASound:
            std::printf("not a sound the game plays: %s\n", qPrintable(path));
            break;
        }
        ++bad;
    }
    return bad == 0 ? Ok : Failed;
}

// Qt's platform module decides where the window goes, by Qt's own rules
// (-platform, QT_QPA_PLATFORM, WAYLAND_DISPLAY, XDG_SESSION_TYPE, DISPLAY,
// -display), and says why each platform it tried could not start. When none
// could, it ends on a fatal message and aborts, core and all; the player gets
// a plain sentence after Qt's reasons instead, and exit 2.
QtMessageHandler qtMessages = nullptr;

void onStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type != QtFatalMsg) {
        qtMessages(type, context, text);
        return;
    }
    std::fputs("Kolbrix : aucun écran n'est disponible. "
               "Lancez le jeu depuis une session graphique.\n"
               "Kolbrix: no display available.\n",
               stderr);
    // Not exit(): this is the middle of QApplication's constructor.
    std::_Exit(Usage);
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
    useStartingConsole();
    QSettings::setDefaultFormat(settingsFormat());
    QCoreApplication::setOrganizationName(QLatin1String(settings::kOrganization));
    QCoreApplication::setApplicationName(QLatin1String(settings::kApplication));
    QCoreApplication::setApplicationVersion(QStringLiteral(KOLBRIX_VERSION));

    // The command line is read before any window system is touched, so help,
    // version and a wrong option need no display.
    CommandLine commandLine;
    if (const auto done = commandLine.read(argc, argv))
        return *done;

    const bool soundCheck = commandLine.parser.isSet(commandLine.checkSounds);
    if (soundCheck)
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    // Only while Qt picks and opens its platform.
    qtMessages = qInstallMessageHandler(onStartMessage);
    QApplication app(argc, argv);
    qInstallMessageHandler(qtMessages);
    setUpApplication();
    if (soundCheck)
        return checkSounds();
    return play(app);
}
