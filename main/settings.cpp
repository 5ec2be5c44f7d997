#include "main/settings.h"

#include <QCoreApplication>

namespace settings {

QString lineWinsKey(int line)
{
    return QStringLiteral("stats/line%1").arg(line + 1);
}

QSettings open()
{
    // The same file either way: named by the program, or here.
    if (QCoreApplication::organizationName().isEmpty())
        return QSettings(QLatin1String(kOrganization), QLatin1String(kApplication));
    return QSettings();
}

} // namespace settings
