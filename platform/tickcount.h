#pragma once

#include <QtGlobal>

// Milliseconds since the system started, wrapping at 2^32 like the tick count
// the game seeds its draw with.
quint32 systemTickCount();
