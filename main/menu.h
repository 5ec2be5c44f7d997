#pragma once

#include <QPalette>

// The colours of the game's menu and its windows: dark text on light
// grounds whatever the desktop's theme, as on the information panel.
QPalette menuPalette();
