#pragma once

#include <QLoggingCategory>

// The card painters' messages. Warnings are shown; the debug lines (when the
// deck is read, how long faces took) on request:
// QT_LOGGING_RULES="kolbrix.cards.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcCards)
