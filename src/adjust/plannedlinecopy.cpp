// Writes a long line that comes in pieces, by the plan the line scanner made.

#include "plannedlinecopy.h"

#include "copywriter.h"

#include <algorithm>

namespace quarnel {

bool PlannedLineCopy::feed(const char *begin, const char *end)
{
    const qint64 from = m_position;
    m_position += end - begin;
    if (!m_plan.rewritten)
        return write(begin, end - begin);
    return writeKept(begin, from, 0, m_plan.keptPrefix)
           && (m_valueWritten || m_position < m_plan.keptPrefix || writeValue())
           && writeKept(begin, from, m_plan.suffixBegin, m_plan.suffixEnd);
}

bool PlannedLineCopy::finish()
{
    // An empty line leaves no trace, not even its line feed.
    char ending[2];
    const bool written = m_position == 0
                         || ((!m_plan.rewritten || m_valueWritten || writeValue())
                             && write(ending, detail::endLine(ending, m_ends) - ending));
    if (m_traceCut)
        m_trace += "...";
    return written;
}

// The part of [lo, hi) of the line that lies in a piece starting at `from`.
bool PlannedLineCopy::writeKept(const char *piece, qint64 from, qint64 lo, qint64 hi)
{
    const qint64 first = std::max(lo, from);
    const qint64 last = std::min(hi, m_position);
    return first >= last || write(piece + (first - from), last - first);
}

bool PlannedLineCopy::writeValue()
{
    m_valueWritten = true;
    return write(m_plan.value.constData(), m_plan.value.size());
}

bool PlannedLineCopy::write(const char *data, qint64 size)
{
    if (m_keepTrace) {
        const qint64 kept = std::min(size, kTracedBytes - m_trace.size());
        m_trace.append(data, int(kept));
        m_traceCut = m_traceCut || kept < size;
    }
    return m_writer.append(data, size);
}

} // namespace quarnel
