#pragma once

#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

// The game's settings file, named as the program names itself, in the form
// this system keeps it (the test programs take the program's form).
inline QSettings gameSettingsFile()
{
    return QSettings(QSettings::defaultFormat(), QSettings::UserScope, QStringLiteral("kolbrix"),
                     QStringLiteral("kolbrix"));
}

// The game's settings (mute, size, statistics) in a folder of the test's
// own, set before the window is made: test programs run side by side never
// see each other's.
struct OwnSettings {
    QTemporaryDir dir;
    OwnSettings() { QSettings::setPath(QSettings::defaultFormat(), QSettings::UserScope, dir.path()); }
    ~OwnSettings()
    {
        QSettings::setPath(QSettings::defaultFormat(), QSettings::UserScope,
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    }
};
