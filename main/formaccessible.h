#pragma once

class QAccessibleInterface;
class QObject;
class QString;

// The window's interface for screen readers, with a "show menu" action that
// opens the context menu, as the Menu key and Shift+F10 do.
QAccessibleInterface* formAccessibleFactory(const QString& className, QObject* object);
