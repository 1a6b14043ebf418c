#ifndef QUARNEL_COPYWRITER_H
#define QUARNEL_COPYWRITER_H

#include <QByteArray>

class QIODevice;

namespace quarnel {

// How the lines of a copy end: a line feed, or a carriage return and a line
// feed as Windows has them. The line rule writes line feeds; they are turned
// into the platform's line ending on the way to the file, a block at a time.
enum class LineEnds { LineFeed, CarriageReturnLineFeed };

#ifdef Q_OS_WIN
constexpr LineEnds kPlatformLineEnds = LineEnds::CarriageReturnLineFeed;
#else
constexpr LineEnds kPlatformLineEnds = LineEnds::LineFeed;
#endif

// Gathers the adjusted text and writes it to the copy in large blocks, with
// its line feeds turned into `ends`.
class CopyWriter
{
public:
    CopyWriter(QIODevice &device, qint64 capacity, LineEnds ends = kPlatformLineEnds);

    qint64 capacity() const { return m_buffer.size(); }
    // Room for `size` bytes (at most capacity()) after what is gathered,
    // writing that out first when needed; null when the write failed.
    char *room(qint64 size);
    // Takes the bytes up to `end` into what is gathered.
    void advance(const char *end) { m_used = end - m_buffer.constData(); }
    // Appends bytes of any length; false when a write failed.
    bool append(const char *data, qint64 size);

    // A block of adjusted lines with its line endings made as they go to the
    // file, in `scratch` where they change; for writeThrough(). Needs no
    // writer's state, so that each thread makes its own blocks.
    const QByteArray &withLineEnds(const QByteArray &block, QByteArray &scratch) const;
    // Writes out what is gathered and then `block`, made by withLineEnds(),
    // without copying it.
    bool writeThrough(const QByteArray &block);
    // Writes out what is gathered; false when the write failed.
    bool flush();

private:
    bool writeOut(const char *data, qint64 size);

    QIODevice &m_device;
    const LineEnds m_ends;
    QByteArray m_buffer;
    qint64 m_used = 0;
    QByteArray m_expanded; // what is gathered, with its line endings made
};

} // namespace quarnel

#endif
