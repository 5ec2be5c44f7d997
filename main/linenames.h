#pragma once

#include <QString>

// The French name of line `line` of the pay table (main/paytable.h), as the
// rules and the statistics windows show it: « Carré : As », « Paire rouge :
// Valet, Dame ou Roi ».
QString lineName(int line);
