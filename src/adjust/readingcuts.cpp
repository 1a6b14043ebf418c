// Carriage returns inside a line, and where they cut its reading apart.

#include "readingcuts.h"

#include <cstring>

namespace quarnel {

void ReadingCuts::scan(const char *begin, const char *end)
{
    // Scanning stops at the second tab, since the reading is the field between the first and the
    // second; state carries over between calls, so pieces of one line can be scanned in turn.
    for (const char *p = begin; p != end && m_tabs < 2; ++p) {
        const char c = *p;
        if (c == '\t') {
            ++m_tabs;
        } else if (c == '\r') {
            // A cut is noted at the reading's length so far, counting no carriage returns, only
            // once for each offset.
            if (m_tabs == 1 && m_afterHighByte
                && (m_offsets.empty() || m_offsets.back() != m_readingLength))
                m_offsets.push_back(m_readingLength);
        } else if (m_tabs == 1) {
            ++m_readingLength;
        }
        m_afterHighByte = static_cast<unsigned char>(c) >= 0x80;
    }
}

QString ReadingCuts::decode(const char *begin, const char *end, const TextEncoding &encoding) const
{
    QString text;
    qint64 from = 0;
    const qint64 size = end - begin;
    for (const qint64 cut : m_offsets) {
        // Cuts past this reading's end are skipped; with offsets {3} and size 5, bytes [0,3) and
        // [3,5) decode apart.
        if (cut > size)
            break;
        text += encoding.decode(begin + from, cut - from);
        from = cut;
    }
    return text + encoding.decode(begin + from, size - from);
}

char *dropCarriageReturns(char *begin, char *end, ReadingCuts *cuts)
{
    char *out = static_cast<char *>(std::memchr(begin, '\r', std::size_t(end - begin)));
    if (!out)
        return end;
    // The whole line is scanned only when some carriage return follows a high byte, since no other
    // can cut.
    if (cuts) {
        for (const char *cr = out; cr; cr = static_cast<const char *>(
                                           std::memchr(cr + 1, '\r', std::size_t(end - cr - 1)))) {
            if (cr != begin && static_cast<unsigned char>(cr[-1]) >= 0x80) {
                cuts->scan(begin, end);
                break;
            }
        }
    }
    // Compaction starts at the first carriage return: bytes before it already stand in place.
    for (const char *in = out; in != end; ++in) {
        if (*in != '\r')
            *out++ = *in;
    }
    return out;
}

} // namespace quarnel
