// The line rule for a line too long to hold: decided while its bytes go by.

#include "linescanner.h"

#include "numbertext.h"
#include "temperature.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace quarnel {

// Applies the line rule to a line that arrives in pieces, keeping only its first byte, its tab
// positions and its reading. Each feed() passes the piece to two Watch searches, one for
// "monitoring" and one for the log header. It then records up to three tab offsets, counted from
// the line's start, and gathers the bytes between the first and second tab as the reading.
// finish() judges the line and turns the verdict into a LinePlan of byte positions, so the line
// can be written from a second reading of it. Every piece goes through feed() in order, with
// setReadingCuts() where needed, before finish().
void LineScanner::Watch::feed(const char *begin, const char *end)
{
    if (found || begin == end)
        return;
    const qint64 size = end - begin;
    // The tail holds one byte fewer than the needle, so any match across a join uses this piece:
    // for "monitoring", keep is 9, and "moni" then "toring" meet in the joint.
    const qint64 keep = needle.size() - 1;
    // The join: the tail of what came before and the start of this piece.
    const QByteArray joint = tail + QByteArray(begin, int(std::min(size, keep)));
    const std::string_view wanted(needle.constData(), std::size_t(needle.size()));
    if (std::string_view(joint.constData(), std::size_t(joint.size())).find(wanted)
            != std::string_view::npos
        || std::string_view(begin, std::size_t(size)).find(wanted) != std::string_view::npos) {
        found = true;
        return;
    }
    if (size >= keep)
        tail = QByteArray(end - keep, int(keep));
    else
        tail = (tail + QByteArray(begin, int(size))).right(int(keep));
}

void LineScanner::feed(const char *begin, const char *end)
{
    if (begin == end)
        return;
    if (m_length == 0)
        m_first = *begin;
    m_monitoring.feed(begin, end);
    m_header.feed(begin, end);

    const qint64 pieceStart = m_length;
    const char *p = begin;
    while (p != end && m_tabs < 3) {
        const auto *tab = static_cast<const char *>(std::memchr(p, '\t', std::size_t(end - p)));
        const char *stop = tab ? tab : end;
        // Only bytes between the first and second tab count as the reading; once it is too long,
        // the rest is skipped.
        if (m_tabs == 1 && !m_readingTooLong) { // inside the reading
            if (m_reading.size() + (stop - p) > kMaxReadingBytes) {
                m_readingTooLong = true;
                m_reading.clear();
            } else {
                m_reading.append(p, int(stop - p));
            }
        }
        if (!tab)
            break;
        // Offsets count from the line's start across all pieces, not from this piece.
        m_tabAt[m_tabs++] = pieceStart + (tab - begin);
        p = tab + 1;
    }
    m_length += end - begin;
}

LinePlan LineScanner::finish() const
{
    LinePlan plan;
    const LineVerdict verdict = judgeLine(
        m_first, [this] { return m_monitoring.found; }, m_tabs >= 2,
        [this] { return !m_readingTooLong && m_reading == "nan"; });
    if (verdict == LineVerdict::Copy)
        return plan;
    float reading;
    // A reading that is too long or not a number is counted and left as it stands, like a line of
    // fewer than three fields.
    if (verdict == LineVerdict::CopyUncorrected || m_readingTooLong
        || !readTemperature(m_reading.constData(), m_reading.constData() + m_reading.size(),
                            m_encoding, &reading, &m_cuts)) {
        plan.uncorrected = true;
        return plan;
    }
    char printed[kMaxOneDecimalLength];
    const char *printedEnd = writeOneDecimal(correctTemperature(reading), printed);
    plan.rewritten = true;
    plan.keptPrefix = m_tabAt[0] + 1;
    plan.value = QByteArray(printed, int(printedEnd - printed));
    plan.suffixBegin = m_tabAt[1];
    // Without a third tab, the third field runs to the line's end.
    plan.suffixEnd = m_tabs == 3 ? m_tabAt[2] : m_length;
    return plan;
}

} // namespace quarnel
