#pragma once

// Where the program's words go when it was started from a console: a
// program with a window of its own has no console on Windows, so --help,
// --version and the errors would reach no one. On other systems the
// standard streams already are the terminal's.
void useStartingConsole();
