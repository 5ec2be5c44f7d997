#pragma once

class QString;
class QWidget;

// A modal box with one text and one OK button over `parent`, captioned as
// the parent's window is. Returns once the player has closed it; its event
// loop lets timers tick meanwhile.
void ShowMessage(QWidget* parent, const QString& text);
