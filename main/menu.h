#pragma once

#include <QPalette>

class QAccessibleInterface;
class QObject;
class QString;

// The colours of the game's menu and its windows: dark text on light
// grounds whatever the desktop's theme, as on the information panel.
QPalette MenuPalette();

// The window's interface for screen readers, with a "show menu" action that
// opens the context menu.
QAccessibleInterface* FormAccessibleFactory(const QString& className, QObject* object);
