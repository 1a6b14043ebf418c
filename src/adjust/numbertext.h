// Numbers as text: reading a temperature reading as the toolkit reads it,
// and printing a value with one decimal, fast and exactly.

#ifndef QUARNEL_NUMBERTEXT_H
#define QUARNEL_NUMBERTEXT_H

#include "readingcuts.h"
#include "textencoding.h"

namespace quarnel {

// Reads a temperature field the way QString::toFloat(&ok) reads the field's
// text decoded in `encoding`: the same value and the same verdict, for every
// input. Plain decimals such as "-12.5" take a
// short exact path; anything else goes through the toolkit itself.
// With `cuts`, the field is decoded in pieces between them.
bool readTemperature(const char *begin, const char *end, const TextEncoding &encoding,
                     float *value, const ReadingCuts *cuts = nullptr);

// The most characters writeOneDecimal() writes (the largest doubles have 309
// digits before the point).
constexpr int kMaxOneDecimalLength = 320;

// Writes `value` at `out` as QString::asprintf("%.1f", value) prints it and
// returns the end of the text: exact ties round away from zero ("-2.25" gives
// "-2.3"), a negative value that rounds to zero keeps its sign ("-0.0"),
// negative zero itself prints "0.0".
char *writeOneDecimal(double value, char *out);

} // namespace quarnel

#endif
