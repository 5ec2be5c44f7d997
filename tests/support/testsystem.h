#pragma once

// What a test program takes from the system it runs on.

// Before the application is made: the game's settings in the program's own
// home, never the user's (ctest gives each test program one: HOME; under
// Wine, WINEHOME).
void useTestHome();

// Once it is made: what its event loops need, driven as the tests drive
// them.
void startTestEventLoops();
