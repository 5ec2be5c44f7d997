#pragma once

#include <QtGlobal>

#include <functional>

class QString;
class QWidget;

// A modal box with one text and one OK button over `parent`, captioned as
// the parent's window is. Returns once the player has closed it; its event
// loop lets timers tick meanwhile.
//
// Keys close it only once the player could have read it: a key already down
// when it opened (its repeats and its release) and any key pressed less than
// kMessageKeyGraceMs after it opened do nothing. The mouse and a screen
// reader close it at once. `tickCount` is the clock that measures that
// moment, in milliseconds; the monotonic clock by default.
inline constexpr int kMessageKeyGraceMs = 300;
void ShowMessage(QWidget* parent, const QString& text,
                 const std::function<quint32()>& tickCount = {});
