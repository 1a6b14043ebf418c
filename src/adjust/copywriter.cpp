// Writes the copy's bytes in large blocks, and a failed or short write as an
// error with the system's reason.

#include "copywriter.h"

#include <QIODevice>

#include <cstring>

namespace quarnel {

namespace {

// Writes all of it. A write may take only part, when the disk fills up or a
// size limit is reached part way: the toolkit then says nothing of why, so
// the rest is written again, which fails with the system's reason.
bool writeAll(QIODevice &device, const char *data, qint64 size)
{
    while (size > 0) {
        const qint64 written = device.write(data, size);
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

} // namespace

CopyWriter::CopyWriter(QIODevice &device, qint64 capacity)
    : m_device(device), m_buffer(int(capacity), Qt::Uninitialized)
{
}

char *CopyWriter::room(qint64 size)
{
    if (m_used + size > m_buffer.size() && !flush())
        return nullptr;
    return m_buffer.data() + m_used;
}

bool CopyWriter::append(const char *data, qint64 size)
{
    if (m_used + size > m_buffer.size()) {
        if (!flush())
            return false;
        if (size > m_buffer.size())
            return writeAll(m_device, data, size);
    }
    std::memcpy(m_buffer.data() + m_used, data, std::size_t(size));
    m_used += size;
    return true;
}

bool CopyWriter::writeThrough(const QByteArray &data)
{
    // Where it fits, it joins what is gathered (the lines before the first
    // block): a small copy goes in one write. Else nothing is copied.
    if (m_used > 0 && m_used + data.size() <= m_buffer.size())
        return append(data.constData(), data.size());
    return flush() && writeAll(m_device, data.constData(), data.size());
}

bool CopyWriter::flush()
{
    const qint64 used = m_used;
    m_used = 0;
    return writeAll(m_device, m_buffer.constData(), used);
}

} // namespace quarnel
