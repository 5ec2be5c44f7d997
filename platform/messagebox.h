#pragma once

#include <QRect>

class QString;
class QWidget;

// A modal box with one text and one OK button over `parent`, captioned as
// the parent's window is. Returns once the player has closed it; its event
// loop lets timers tick meanwhile.
//
// Keys close it only once the player could have read it: a key already down
// when it opened (its repeats and its release) and any key pressed less than
// kMessageKeyGraceMs after it opened do nothing. The mouse and a screen
// reader close it at once. Time is the key-release record's clock
// (KeyReleases::now()).
//
// It opens clear of `keepInView` (in the parent's coordinates), where the
// platform lets a program place its windows: not on Wayland, whose
// compositor places them.
inline constexpr int kMessageKeyGraceMs = 300;
void ShowMessage(QWidget* parent, const QString& text, const QRect& keepInView = {});
