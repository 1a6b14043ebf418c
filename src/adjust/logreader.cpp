// Reads a log and splits it into lines and blocks of lines, in a buffer of
// fixed size, whatever the size of the file or the length of its lines.

#include "logreader.h"

#include "linerule.h"

#include <QIODevice>

#include <algorithm>
#include <cstring>

namespace quarnel {

namespace {

constexpr qint64 kMarkBytes = 4; // enough to see any byte-order mark

// Whether a line whose first bytes these are may begin with '1' or '2' once
// its carriage returns are dropped.
bool mayBeDataLine(const char *begin, const char *end)
{
    const char *first = std::find_if(begin, end, [](char c) { return c != '\r'; });
    return first == end || beginsDataLine(*first);
}

} // namespace

LogReader::LogReader(QIODevice &device, qint64 bufferBytes, qint64 wholeLineLimit, bool canSeek)
    : m_watched(device),
      m_canSeek(canSeek && !m_watched.isSequential()),
      m_bufferBytes(std::max<qint64>(bufferBytes, kMarkBytes)),
      m_wholeLineLimit(std::max(wholeLineLimit, m_bufferBytes)),
      m_buffer(int(m_bufferBytes), Qt::Uninitialized)
{
}

LogReader::~LogReader() = default;

LogReader::Next LogReader::next(const char **begin, const char **end, bool holdWhole)
{
    if (!m_started)
        start();
    for (;;) {
        char *data = m_buffer.data();
        const auto *lineFeed = static_cast<const char *>(
            std::memchr(data + m_scanned, '\n', std::size_t(m_size - m_scanned)));
        if (lineFeed) {
            const qint64 at = lineFeed - data;
            handOut(m_start, at, begin, end);
            m_start = m_scanned = at + 1;
            m_endedAtLineFeed = true;
            return Next::Line;
        }
        if (m_failed)
            return Next::Failed;
        if (m_atEnd) {
            if (m_start == m_size)
                return Next::End;
            handOut(m_start, m_size, begin, end);
            m_start = m_scanned = m_size;
            m_endedAtLineFeed = false;
            return *begin == *end ? Next::End : Next::Line;
        }
        m_scanned = m_size;
        makeRoom();
        if (m_size == m_buffer.size()) { // the line fills the buffer
            const char *const held = m_buffer.constData(); // makeRoom() may have moved it
            const bool mayBeData = mayBeDataLine(held, held + m_size);
            const bool mustHold = !canReadAgain() && (holdWhole || mayBeData);
            if (!mustHold) {
                m_longLineOffset = m_bufferOffset;
                m_longLineEnded = false;
                m_longLineMayBeData = mayBeData;
                m_cuts.reset();
                return Next::LongLine;
            }
            if (m_size >= m_wholeLineLimit)
                return Next::LineTooLong;
            m_buffer.resize(int(std::min(2 * m_size, m_wholeLineLimit)));
        }
        fill();
    }
}

bool LogReader::nextBlock(char **begin, char **end)
{
    if (!m_started)
        start();
    // A buffer grown for a long line goes back to its size first.
    if (m_buffer.size() > m_bufferBytes)
        makeRoom();
    if (m_buffer.size() > m_bufferBytes)
        return false;
    // Filled where it lies: a log that one read brought in whole is handed
    // out without being moved. Only a block that ends in no line feed there
    // moves to the front, for all the room the buffer has.
    qint64 stop = filledBlockEnd();
    if (stop == m_start && m_start > 0 && !m_failed) {
        makeRoom();
        stop = filledBlockEnd();
    }
    if (m_failed || stop == m_start)
        return false;
    char *data = m_buffer.data();
    *begin = data + m_start;
    *end = data + stop;

    // What follows the block moves to the buffer of the block before the
    // last, which is done with; the block's own buffer is kept as it is.
    QByteArray next = std::move(m_retired[1]);
    if (next.size() != m_buffer.size())
        next = QByteArray(m_buffer.size(), Qt::Uninitialized);
    const qint64 rest = m_size - stop;
    std::memcpy(next.data(), data + stop, std::size_t(rest));
    m_retired[1] = std::move(m_retired[0]);
    m_retired[0] = std::move(m_buffer);
    m_buffer = std::move(next);
    m_bufferOffset += stop;
    m_size = rest;
    m_start = m_scanned = 0;
    return true;
}

// Fills the buffer up and says where the last whole line in it ends (or
// where the input ends).
qint64 LogReader::filledBlockEnd()
{
    while (m_size < m_buffer.size() && !m_atEnd && !m_failed)
        fill();
    const char *data = m_buffer.constData();
    qint64 stop = m_size;
    if (!m_atEnd || m_start == m_size) {
        while (stop > m_start && data[stop - 1] != '\n')
            --stop;
    }
    return stop;
}

bool LogReader::nextPiece(const char **begin, const char **end)
{
    while (!m_longLineEnded) {
        char *data = m_buffer.data();
        if (m_start < m_size) {
            const auto *lineFeed = static_cast<const char *>(
                std::memchr(data + m_start, '\n', std::size_t(m_size - m_start)));
            const qint64 stop = lineFeed ? lineFeed - data : m_size;
            // A reading may span pieces: every piece is scanned for cuts.
            *begin = data + m_start;
            m_cuts.scan(data + m_start, data + stop);
            *end = dropCarriageReturns(data + m_start, data + stop);
            m_start = m_scanned = lineFeed ? stop + 1 : stop;
            m_longLineEnded = m_endedAtLineFeed = lineFeed != nullptr;
            return true;
        }
        if (m_failed)
            return false;
        if (m_atEnd) {
            m_longLineEnded = true;
            m_endedAtLineFeed = false;
            break;
        }
        makeRoom();
        fill();
    }
    return false;
}

bool LogReader::canReadAgain() const
{
    return m_canSeek && !m_decoded;
}

bool LogReader::readLongLineAgain()
{
    if (!canReadAgain() || m_longLineOffset < 0)
        return false;
    if (!m_watched.seek(m_longLineOffset)) {
        m_failed = true;
        return false;
    }
    m_bufferOffset = m_longLineOffset;
    m_size = m_start = m_scanned = 0;
    m_atEnd = false;
    m_longLineEnded = false;
    m_cuts.reset();
    return true;
}

// Moves what is not handed out yet to the front of the buffer, and gives
// back the memory a long line held once it has gone.
void LogReader::makeRoom()
{
    if (m_start > 0) {
        char *data = m_buffer.data();
        std::memmove(data, data + m_start, std::size_t(m_size - m_start));
        m_bufferOffset += m_start;
        m_size -= m_start;
        m_scanned -= m_start;
        m_start = 0;
    }
    if (m_buffer.size() > m_bufferBytes && m_size <= m_bufferBytes) {
        m_buffer.resize(int(m_bufferBytes));
        m_buffer.squeeze();
    }
}

// Appends what the input has next, as much as fits.
void LogReader::fill()
{
    const qint64 got = m_source->read(m_buffer.data() + m_size, m_buffer.size() - m_size);
    if (got < 0)
        m_failed = true;
    if (got <= 0)
        m_atEnd = true;
    else
        m_size += got;
}

void LogReader::start()
{
    m_started = true;
    while (m_size < kMarkBytes && !m_atEnd)
        fill();
    if (m_failed)
        return;
    int markLength = 0;
    const QByteArray head = QByteArray::fromRawData(m_buffer.constData(), int(m_size));
    switch (detectByteOrderMark(head, &markLength)) {
    case ByteOrderMark::None:
        break;
    case ByteOrderMark::Utf8:
        m_encoding = TextEncoding::utf8();
        m_start = m_scanned = markLength;
        break;
    case ByteOrderMark::Wide:
        // UTF-16 and UTF-32 are not ASCII-compatible: decode them and go on
        // in the system's encoding, as for any log, from what was read on.
        m_decoded.reset(new WideTextDevice(m_watched, QByteArray(m_buffer.constData(), int(m_size))));
        m_source = m_decoded.get();
        m_size = 0;
        m_atEnd = false;
        break;
    }
}

// Carriage returns are no part of a line's text, wherever they stand; where
// they cut the reading is noted first.
void LogReader::handOut(qint64 from, qint64 to, const char **begin, const char **end)
{
    char *data = m_buffer.data();
    *begin = data + from;
    m_cuts.reset();
    *end = dropCarriageReturns(data + from, data + to, &m_cuts);
}

} // namespace quarnel
