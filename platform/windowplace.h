#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>

class QWidget;

// Where a window goes on the screen, for the game's windows alike.

// The room a window's frame takes around its client area: what the window
// system says once the window is framed. Before an X window manager has
// framed it (Qt 6.4's xcb platform reports no frame until then), a title
// bar and border on the large side of the usual are assumed. Wayland
// clients draw their own frame; other platforms report theirs.
QMargins frameMargins(const QWidget& window);

// Where a client area of `size` goes so that it and its `frame` lie inside
// `area`, moved as little as can be from `wanted`. The client area is
// placed, not the frame: window managers differ on what a program's
// position means, and a frame known only by guess must not push it out.
QPoint placeInside(QRect wanted, const QMargins& frame, const QRect& area);

// Whether the window system, not the program, places windows (Wayland: a
// client can neither read nor set where its window is).
bool windowsPlacedBySystem();
