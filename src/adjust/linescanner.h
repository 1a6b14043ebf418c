// The line rule for a line too long to hold: decided while its bytes go by.

#ifndef QUARNEL_LINESCANNER_H
#define QUARNEL_LINESCANNER_H

#include "linerule.h"
#include "textencoding.h"

#include <QByteArray>

namespace quarnel {

// What to write for a line, as positions in the line's bytes (carriage
// returns dropped), so that a line too long to hold can be written from a
// second reading of it.
struct LinePlan
{
    bool rewritten = false; // false: the whole line and a line feed
    qint64 keptPrefix = 0;  // the time stamp and its tab
    QByteArray value;       // the corrected reading, printed
    qint64 suffixBegin = 0; // the tab before the third field
    qint64 suffixEnd = 0;   // the end of the third field
    bool uncorrected = false; // a data line whose reading the tally counts
};

// The line rule for a line that comes in pieces: it decides what to write
// for the line while the line's bytes go by, holding nothing but its
// reading, so a line of any length takes the same small memory.
class LineScanner
{
public:
    // A reading longer than this is not read: no temperature is written out
    // that long, and the line is copied unchanged.
    static constexpr qint64 kMaxReadingBytes = 1 << 20;

    explicit LineScanner(const TextEncoding &encoding) : m_encoding(encoding) {}

    void feed(const char *begin, const char *end);
    // Where carriage returns cut the reading, as the reader found them.
    void setReadingCuts(const ReadingCuts &cuts) { m_cuts = cuts; }
    LinePlan finish() const;

    qint64 length() const { return m_length; }
    bool containsLogHeader() const { return m_header.found; }

private:
    // Finds a text in bytes that come in pieces, across the joins.
    struct Watch
    {
        explicit Watch(const char *needle) : needle(needle) {}
        void feed(const char *begin, const char *end);
        QByteArray needle;
        QByteArray tail; // the last bytes seen, shorter than the needle
        bool found = false;
    };

    TextEncoding m_encoding;
    qint64 m_length = 0;
    char m_first = 0;
    int m_tabs = 0;        // tabs seen, up to three
    qint64 m_tabAt[3] = {};
    QByteArray m_reading;
    bool m_readingTooLong = false;
    ReadingCuts m_cuts;
    Watch m_monitoring{kMonitoringWord};
    Watch m_header{kLogHeaderText};
};

} // namespace quarnel

#endif
