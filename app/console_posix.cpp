/*
 * Gives useStartingConsole an empty body, so main can call it on any system.
 */
#include "app/console.h"

void useStartingConsole() {}
