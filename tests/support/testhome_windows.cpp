// Windows keeps a program's settings in the user's AppData folder whatever
// HOME says, and the test programs run in one Wine prefix: each keeps them
// under the home ctest gives it instead.
#include "testhome.h"

#include <QSettings>
#include <QStandardPaths>

void useTestHome()
{
    QStandardPaths::setTestModeEnabled(true);
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty())
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home);
}
