// Writes a long line that comes in pieces, by the plan the line scanner made.

#ifndef QUARNEL_PLANNEDLINECOPY_H
#define QUARNEL_PLANNEDLINECOPY_H

#include "linescanner.h"

#include <QByteArray>

namespace quarnel {

class CopyWriter;

// Writes a line that comes in pieces by its plan: the kept bytes of each
// piece, the printed value after the time stamp, and the line ending at the
// end. It can also keep the start of what it writes, for the debug channel.
class PlannedLineCopy
{
public:
    // How much of what is written is kept for the debug channel.
    static constexpr qint64 kTracedBytes = 1 << 16;

    PlannedLineCopy(const LinePlan &plan, CopyWriter &writer, LineEnds ends, bool keepTrace)
        : m_plan(plan), m_writer(writer), m_ends(ends), m_keepTrace(keepTrace)
    {
    }

    // The next piece of the line; false when a write failed.
    bool feed(const char *begin, const char *end);
    // After the last piece; false when a write failed.
    bool finish();

    const LinePlan &plan() const { return m_plan; }
    qint64 length() const { return m_position; }
    // The start of what was written, "..." after it when there was more.
    const QByteArray &trace() const { return m_trace; }

private:
    bool writeKept(const char *piece, qint64 from, qint64 lo, qint64 hi);
    bool writeValue();
    bool write(const char *data, qint64 size);

    const LinePlan &m_plan;
    CopyWriter &m_writer;
    const LineEnds m_ends;
    const bool m_keepTrace;
    qint64 m_position = 0;
    bool m_valueWritten = false;
    bool m_traceCut = false;
    QByteArray m_trace;
};

} // namespace quarnel

#endif
