// The desktop's settings live under $HOME, which ctest sets for each test
// program; Qt's test mode puts them in a folder of their own there.
#include "testsystem.h"

#include <QStandardPaths>

void useTestHome()
{
    QStandardPaths::setTestModeEnabled(true);
}

void startTestEventLoops() {}
