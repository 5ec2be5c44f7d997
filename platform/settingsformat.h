#pragma once

#include <QSettings>

// The form the game's settings take on the system it runs on, for
// QSettings::setDefaultFormat(): the native one on Linux, a text file of
// the desktop's own kind (~/.config/kolbrix/kolbrix.conf); on Windows an INI
// file (%APPDATA%\kolbrix\kolbrix.ini) rather than the registry, which
// players and tests find and read as they find the Linux file.
QSettings::Format settingsFormat();
