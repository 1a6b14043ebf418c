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

// [data, data + size) with a carriage return before every line feed, into
// `out`, which holds just that afterwards.
void expandLineFeeds(const char *data, qint64 size, QByteArray &out)
{
    const char *const end = data + size;
    // Every line feed could need one more byte; lines are rarely that short.
    if (out.size() < 2 * size)
        out.resize(int(2 * size));
    char *at = out.data();
    while (data != end) {
        const auto *lineFeed = static_cast<const char *>(std::memchr(data, '\n', std::size_t(end - data)));
        const char *const stop = lineFeed ? lineFeed : end;
        std::memcpy(at, data, std::size_t(stop - data));
        at += stop - data;
        data = stop;
        if (lineFeed) {
            *at++ = '\r';
            *at++ = '\n';
            ++data;
        }
    }
    out.resize(int(at - out.constData()));
}

} // namespace

CopyWriter::CopyWriter(QIODevice &device, qint64 capacity, LineEnds ends)
    : m_device(device), m_ends(ends), m_buffer(int(capacity), Qt::Uninitialized)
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
            return writeOut(data, size);
    }
    std::memcpy(m_buffer.data() + m_used, data, std::size_t(size));
    m_used += size;
    return true;
}

const QByteArray &CopyWriter::withLineEnds(const QByteArray &block, QByteArray &scratch) const
{
    if (m_ends == LineEnds::LineFeed)
        return block;
    expandLineFeeds(block.constData(), block.size(), scratch);
    return scratch;
}

bool CopyWriter::writeThrough(const QByteArray &block)
{
    return flush() && writeAll(m_device, block.constData(), block.size());
}

bool CopyWriter::flush()
{
    const qint64 used = m_used;
    m_used = 0;
    return writeOut(m_buffer.constData(), used);
}

bool CopyWriter::writeOut(const char *data, qint64 size)
{
    if (m_ends == LineEnds::LineFeed)
        return writeAll(m_device, data, size);
    expandLineFeeds(data, size, m_expanded);
    return writeAll(m_device, m_expanded.constData(), m_expanded.size());
}

} // namespace quarnel
