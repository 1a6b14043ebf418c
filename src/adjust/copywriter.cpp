#include "copywriter.h"

#include <QIODevice>

#include <cstring>

namespace quarnel {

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
            return m_device.write(data, size) == size;
    }
    std::memcpy(m_buffer.data() + m_used, data, std::size_t(size));
    m_used += size;
    return true;
}

bool CopyWriter::writeThrough(const QByteArray &data)
{
    return flush() && m_device.write(data) == data.size();
}

bool CopyWriter::flush()
{
    const qint64 used = m_used;
    m_used = 0;
    return m_device.write(m_buffer.constData(), used) == used;
}

} // namespace quarnel
