#ifndef QUARNEL_LINERULE_H
#define QUARNEL_LINERULE_H

#include "numbertext.h"
#include "textencoding.h"

#include <QByteArray>
#include <QString>

namespace quarnel {

// The text to write for one log line (without its line break), line feed
// included; empty for an empty line.
//
// A data line begins with '1' or '2' and does not contain "monitoring"; its
// tab-separated fields are the time stamp, the temperature and a third value.
// Its temperature is corrected and printed with one decimal and the line is
// cut to those three fields. Everything else is copied unchanged: other
// lines, a "nan" temperature, a temperature that is not a number (a reading
// must never be invented) and a data line with fewer than three fields.
//
// This is the rule in its plainest form, on the toolkit's own text and
// number functions; the byte form below is the fast one the runs use, and
// the tests hold the two equal.
QString adjustLine(const QString &line);

// How many bytes longer than the line itself its adjusted text can be: the
// printed value replaces a reading of at least one character, and a line
// feed is added.
constexpr int kMaxLineGrowth = kMaxOneDecimalLength + 1;

// The same rule on the line's bytes, written at `out`, which has room for the
// line's length plus kMaxLineGrowth; returns the end of what was written. Any
// ASCII-compatible encoding works: what is copied is copied byte for byte,
// and only the temperature field is decoded, in `encoding`, to be read.
char *writeAdjustedLine(const char *begin, const char *end, const TextEncoding &encoding,
                        char *out);

// writeAdjustedLine() appending to a byte array.
void appendAdjustedLine(const char *begin, const char *end, const TextEncoding &encoding,
                        QByteArray &out);

} // namespace quarnel

#endif
