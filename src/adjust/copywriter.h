// Writes the copy's bytes in large blocks, and a failed or short write as an
// error with the system's reason.

#ifndef QUARNEL_COPYWRITER_H
#define QUARNEL_COPYWRITER_H

#include <QByteArray>

class QIODevice;

namespace quarnel {

// Gathers the adjusted text and writes it to the copy in large blocks.
class CopyWriter
{
public:
    CopyWriter(QIODevice &device, qint64 capacity);

    qint64 capacity() const { return m_buffer.size(); }
    // Room for `size` bytes (at most capacity()) after what is gathered,
    // writing that out first when needed; null when the write failed.
    char *room(qint64 size);
    // Takes the bytes up to `end` into what is gathered.
    void advance(const char *end) { m_used = end - m_buffer.constData(); }
    // Appends bytes of any length; false when a write failed.
    bool append(const char *data, qint64 size);
    // Writes out what is gathered and then `data`, without copying it
    // unless both fit in one write.
    bool writeThrough(const QByteArray &data);
    // Writes out what is gathered; false when the write failed.
    bool flush();

private:
    QIODevice &m_device;
    QByteArray m_buffer;
    qint64 m_used = 0;
};

} // namespace quarnel

#endif
