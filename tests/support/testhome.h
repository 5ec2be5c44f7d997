#pragma once

// Keeps the game's settings in the test program's own home, never the
// user's: ctest gives each test program one (HOME; under Wine, WINEHOME).
void useTestHome();
