/*
 * Reads decimal text with std::from_chars over its Latin-1 bytes; from_chars accepts a minus sign
 * but not a plus, so one leading plus is skipped first.
 */
#include "platform/strtoint.h"

#include <QByteArray>
#include <QString>

#include <charconv>
#include <stdexcept>

int StrToInt(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    int value = 0;
    const char* first = bytes.constData();
    const char* last = first + bytes.size();
    if (first != last && *first == '+')
        ++first;
    const auto [end, ec] = std::from_chars(first, last, value);
    // Empty text, overflow or any trailing character, as in "12a", throws.
    if (bytes.isEmpty() || ec != std::errc() || end != last)
        throw std::invalid_argument("'" + text.toStdString() + "' is not a valid integer value");
    return value;
}
