#include "main/settings.h"

#include <QCoreApplication>

namespace settings {

QString lineWinsKey(int line)
{
    return QStringLiteral("stats/line%1").arg(line + 1);
}

QSettings open()
{
    // Placed by the names the program gave itself.
    return QSettings();
}

} // namespace settings
