#pragma once

class QString;

// Decimal text to a 32-bit integer, as values held as text are converted for
// arithmetic: an optional sign, then digits and nothing else. Any other
// text is an error (std::invalid_argument), as is a value out of range.
int StrToInt(const QString& text);
