#pragma once

#include <QString>

// The rules shown on the information panel: 20 lines joined by CR LF, no
// line break after the last. The amounts are display text; the draw decides
// what is paid.
QString rulesText();
