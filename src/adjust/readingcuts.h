// Carriage returns inside a line, and where they cut its reading apart.

#ifndef QUARNEL_READINGCUTS_H
#define QUARNEL_READINGCUTS_H

#include "textencoding.h"

#include <QString>

#include <vector>

namespace quarnel {

// Where carriage returns cut a line's reading apart.
//
// Carriage returns are no part of a line's text, but the toolkit's text
// stream drops them only after decoding: a carriage return inside a
// multi-byte character ends that character there, so the bytes before and
// after it are decoded apart (and are usually no character at all). Lines
// are copied with their carriage returns dropped, and only the reading is
// ever decoded, so only such cuts inside the reading matter. A carriage
// return can stand inside a character only right after a byte of 0x80 or
// above, in every encoding that keeps ASCII as it is.
class ReadingCuts
{
public:
    // A new line begins; the offsets' memory is kept for the next.
    void reset()
    {
        m_tabs = 0;
        m_readingLength = 0;
        m_afterHighByte = false;
        m_offsets.clear();
    }
    // Takes in the next raw bytes of the line, carriage returns and all.
    void scan(const char *begin, const char *end);
    bool empty() const { return m_offsets.empty(); }
    // Offsets into the reading's bytes once its carriage returns are dropped.
    const std::vector<qint64> &offsets() const { return m_offsets; }

    // Decodes the reading [begin, end) (carriage returns dropped) in pieces
    // between the cuts, as the stream would have decoded it.
    QString decode(const char *begin, const char *end, const TextEncoding &encoding) const;

private:
    int m_tabs = 0;               // tabs of the line so far; the reading follows the first
    qint64 m_readingLength = 0;   // the reading's bytes so far, carriage returns dropped
    bool m_afterHighByte = false; // the byte before is 0x80 or above
    std::vector<qint64> m_offsets;
};

// Drops the carriage returns of [begin, end), which are not part of a line's
// text wherever they stand; returns the new end. With `cuts`, those that cut
// the reading are noted first (the line's bytes from its start).
char *dropCarriageReturns(char *begin, char *end, ReadingCuts *cuts = nullptr);

} // namespace quarnel

#endif
