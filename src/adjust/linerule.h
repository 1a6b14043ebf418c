// The line rule: what the copy holds for one line of a log (a data line's
// temperature reading corrected, everything else kept).

#ifndef QUARNEL_LINERULE_H
#define QUARNEL_LINERULE_H

#include "numbertext.h"
#include "readingmemo.h"
#include "textencoding.h"

#include <QByteArray>
#include <QString>

#include <cstring>
#include <string_view>

namespace quarnel {

// A line that mentions this is never a data line.
inline constexpr char kMonitoringWord[] = "monitoring";
// What the second line of a condition log contains.
inline constexpr char kLogHeaderText[] = "Conditions log";

// The rule for one log line: a data line begins with '1' or '2' and does
// not contain "monitoring"; its tab-separated fields are the time stamp, the
// temperature and a third value. Its temperature is corrected and printed
// with one decimal and the line is cut to those three fields. Everything
// else is copied unchanged: other lines, a "nan" temperature, a temperature
// that is not a number (a reading must never be invented) and a data line
// with fewer than three fields. judgeLine() below decides it; the tests hold
// the code to a plain reference on the toolkit's own text stream.

// How the lines of a copy end: a line feed, or a carriage return and a line
// feed as Windows has them. The rule's own text ends in a line feed; a copy
// gets the platform's line ending, written with each line.
enum class LineEnds { LineFeed, CarriageReturnLineFeed };

#ifdef Q_OS_WIN
constexpr LineEnds kPlatformLineEnds = LineEnds::CarriageReturnLineFeed;
#else
constexpr LineEnds kPlatformLineEnds = LineEnds::LineFeed;
#endif

// How many bytes longer than the line itself its adjusted text can be: the
// printed value replaces a reading of at least one character, and a line
// ending is added.
constexpr int kMaxLineGrowth = kMaxOneDecimalLength + 2;

// Where the parts of a line are that the line rule looks at.
struct LineShape
{
    const char *begin; // the line's text, without its line break
    const char *end;
    const char *tabs[3]; // its first three tabs; `end` for those it lacks
    // Whether it holds an 'm': only then need it be searched for "monitoring".
    bool mayMentionMonitoring;
    // Where carriage returns, dropped from the text, cut its reading; none
    // for almost every line.
    const ReadingCuts *cuts = nullptr;
};

// The shape of the line [begin, end), whatever bytes it holds: a line feed
// in it is just another byte.
LineShape shapeOfLine(const char *begin, const char *end);

// The line rule itself, decided from the few facts that every way of
// reading a line gathers: its first byte, whether it mentions "monitoring",
// whether it has the three fields, and whether its reading is "nan". A data
// line begins with '1' or '2' and does not mention "monitoring".
inline bool beginsDataLine(char first)
{
    return first == '1' || first == '2';
}

enum class LineVerdict {
    Copy,            // copied unchanged: no data line, or a "nan" reading, kept on purpose
    CopyUncorrected, // copied unchanged, a data line of fewer than three fields: counted
    ReadReading,     // rewritten with its reading corrected where the reading is a
                     // number; else copied unchanged, and counted
};

// The facts that cost a search are asked only where the verdict needs them.
template<class MentionsMonitoring, class ReadingIsNan>
Q_ALWAYS_INLINE LineVerdict judgeLine(char first, MentionsMonitoring mentionsMonitoring, bool hasThreeFields,
                                      ReadingIsNan readingIsNan)
{
    if (!beginsDataLine(first) || mentionsMonitoring())
        return LineVerdict::Copy;
    if (!hasThreeFields)
        return LineVerdict::CopyUncorrected;
    return readingIsNan() ? LineVerdict::Copy : LineVerdict::ReadReading;
}

namespace detail {

inline bool mentionsMonitoring(const LineShape &line)
{
    return line.mayMentionMonitoring
           && std::string_view(line.begin, std::size_t(line.end - line.begin)).find(kMonitoringWord)
                  != std::string_view::npos;
}

// Copies [begin, end) to `out`. The fields of a line are short, and for
// short spans a pair of overlapping fixed-size copies, which the compiler
// turns into a few moves, beats a call to memcpy.
Q_ALWAYS_INLINE char *copyBytes(const char *begin, const char *end, char *out)
{
    const std::size_t size = std::size_t(end - begin);
    if (size > 32) {
        std::memcpy(out, begin, size);
    } else if (size >= 16) {
        std::memcpy(out, begin, 16);
        std::memcpy(out + size - 16, begin + size - 16, 16);
    } else if (size >= 8) {
        std::memcpy(out, begin, 8);
        std::memcpy(out + size - 8, begin + size - 8, 8);
    } else if (size >= 4) {
        std::memcpy(out, begin, 4);
        std::memcpy(out + size - 4, begin + size - 4, 4);
    } else {
        for (std::size_t i = 0; i < size; ++i)
            out[i] = begin[i];
    }
    return out + size;
}

inline bool isNanText(const char *begin, const char *end)
{
    return end - begin == 3 && std::memcmp(begin, "nan", 3) == 0;
}

Q_ALWAYS_INLINE char *endLine(char *out, LineEnds ends)
{
    if (ends == LineEnds::CarriageReturnLineFeed)
        *out++ = '\r';
    *out++ = '\n';
    return out;
}

// Reads the reading [begin, end) ("nan" is none) and prints its corrected
// value at `printed`, remembering it in `memo` if there is one; false when
// it is not a number.
bool printCorrected(const char *begin, const char *end, const TextEncoding &encoding, char *printed,
                    int *length, ReadingMemo *memo, const ReadingCuts *cuts = nullptr);

} // namespace detail

// Counts the lines of a stretch of a log and the data lines among them whose
// reading was left uncorrected: no number, too long to read, or missing (a
// line of fewer than three fields); a "nan" reading is kept on purpose and
// not counted.
struct LineTally
{
    qint64 lines = 0;
    qint64 uncorrected = 0;
    qint64 firstUncorrected = -1; // its index among the lines, from 0

    // The line at index `lines` left its reading uncorrected.
    void leftUncorrected()
    {
        if (uncorrected++ == 0)
            firstUncorrected = lines;
    }
    // The lines of `later` follow these.
    void append(const LineTally &later)
    {
        if (uncorrected == 0 && later.uncorrected != 0)
            firstUncorrected = lines + later.firstUncorrected;
        uncorrected += later.uncorrected;
        lines += later.lines;
    }
};

// The same rule on the line's bytes, written at `out`, which has room for the
// line's length plus kMaxLineGrowth; returns the end of what was written. Any
// ASCII-compatible encoding works: what is copied is copied byte for byte,
// and only the temperature field is decoded, in `encoding`, to be read.
// With a memo, readings seen before are not read and printed again. Sets
// `leftUncorrected`, where given, for a data line whose reading the tally
// counts. The line ends as `ends` says. Defined here so that it can become
// part of a loop over many lines.
Q_ALWAYS_INLINE char *writeAdjustedLine(const LineShape &line, const TextEncoding &encoding, char *out,
                                        ReadingMemo *memo = nullptr, bool *leftUncorrected = nullptr,
                                        LineEnds ends = LineEnds::LineFeed)
{
    using detail::copyBytes;
    if (line.begin == line.end)
        return out;
    const char *const reading = line.tabs[0] + 1;
    const char *const readingEnd = line.tabs[1];
    const LineVerdict verdict = judgeLine(
        *line.begin, [&line] { return detail::mentionsMonitoring(line); }, line.tabs[1] != line.end,
        [=] { return detail::isNanText(reading, readingEnd); });
    if (verdict == LineVerdict::ReadReading) {
        int length = 0;
        // A cut reading is no reading seen before, whatever its bytes.
        ReadingMemo *const readingMemo = line.cuts ? nullptr : memo;
        const char *value = readingMemo ? readingMemo->find(reading, readingEnd, line.end, &length) : nullptr;
        char printed[kMaxOneDecimalLength];
        if (!value
            && detail::printCorrected(reading, readingEnd, encoding, printed, &length, readingMemo, line.cuts))
            value = printed;
        if (value) {
            out = copyBytes(line.begin, reading, out); // time stamp and its tab
            out = copyBytes(value, value + length, out);
            out = copyBytes(readingEnd, line.tabs[2], out); // tab and third field
            return detail::endLine(out, ends);
        }
    }
    if (leftUncorrected && verdict != LineVerdict::Copy)
        *leftUncorrected = true;
    out = copyBytes(line.begin, line.end, out);
    return detail::endLine(out, ends);
}

inline char *writeAdjustedLine(const char *begin, const char *end, const TextEncoding &encoding,
                               char *out, ReadingMemo *memo = nullptr, bool *leftUncorrected = nullptr)
{
    return writeAdjustedLine(shapeOfLine(begin, end), encoding, out, memo, leftUncorrected);
}

// writeAdjustedLine() appending to a byte array; returns whether the line
// left its reading uncorrected.
bool appendAdjustedLine(const char *begin, const char *end, const TextEncoding &encoding,
                        QByteArray &out);

} // namespace quarnel

#endif
