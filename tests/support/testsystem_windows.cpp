#include "testsystem.h"

#include <QCoreApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

// Windows keeps a program's settings in the user's AppData folder whatever
// HOME says, and the test programs run in one Wine prefix: each keeps them
// under the home ctest gives it instead.
void useTestHome()
{
    QStandardPaths::setTestModeEnabled(true);
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty())
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home);
}

// Qt 6.4's Windows event dispatcher keeps one flag for a wait to be cut
// short: a processEvents() called inside a modal loop (the tests' helpers
// do, in a win message) takes that loop's own end with it, and the loop then
// waits for the next message, however long. A timer's wake-up every 10 ms
// bounds that wait; the game, which never calls processEvents(), needs none.
void startTestEventLoops()
{
    auto* wake = new QTimer(qApp);
    wake->start(10);
}
