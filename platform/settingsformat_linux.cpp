/*
 * On Linux the settings keep QSettings' native format, a text file there.
 */
#include "platform/settingsformat.h"

QSettings::Format settingsFormat()
{
    return QSettings::NativeFormat;
}
