/*
 * Places game windows: frame margins (reported, or guessed on xcb before framing), a client-area
 * position clamped so window and frame fit a screen area, and whether the platform places windows
 * itself.
 */
#include "platform/windowplace.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <algorithm>

QMargins frameMargins(const QWidget& window)
{
    if (const QWindow* handle = window.windowHandle()) {
        const QMargins known = handle->frameMargins();
        // Null margins on an unexposed window mean not yet framed, so the guess below is used.
        if (!known.isNull() || handle->isExposed())
            return known;
    }
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return {8, 40, 8, 8};
    return {};
}

QPoint placeInside(QRect wanted, const QMargins& frame, const QRect& area)
{
    // Example: area x 0..1919, frame 8 each side, width 800 gives x within 8..1112; max comes
    // last, so a too-wide window keeps its left edge.
    const int x = std::max(area.left() + frame.left(),
                           std::min(wanted.x(), area.right() + 1 - frame.right() - wanted.width()));
    const int y = std::max(area.top() + frame.top(),
                           std::min(wanted.y(), area.bottom() + 1 - frame.bottom() - wanted.height()));
    return {x, y};
}

bool windowsPlacedBySystem()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}
