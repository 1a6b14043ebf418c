#include "logreader.h"

#include <QIODevice>
#include <QTextCodec>

#include <cstring>

namespace quarnel {

namespace {

constexpr int kReadChunk = 1 << 16;
constexpr int kUtf8Mib = 106;

// Carriage returns are not part of a line's text, wherever they stand.
char *dropCarriageReturns(char *begin, char *end)
{
    char *out = static_cast<char *>(std::memchr(begin, '\r', std::size_t(end - begin)));
    if (!out)
        return end;
    for (const char *in = out; in != end; ++in) {
        if (*in != '\r')
            *out++ = *in;
    }
    return out;
}

} // namespace

LogReader::LogReader(QIODevice &device)
    : m_device(device), m_textCodec(QTextCodec::codecForLocale())
{
    m_buffer.reserve(2 * kReadChunk);
}

LogReader::~LogReader() = default;

bool LogReader::readLine(const char **begin, const char **end)
{
    for (;;) {
        char *data = m_buffer.data();
        const int size = m_buffer.size();
        auto *lineFeed = static_cast<char *>(
            std::memchr(data + m_scanned, '\n', std::size_t(size - m_scanned)));
        if (lineFeed || (m_atEnd && m_start < size)) {
            char *lineEnd = lineFeed ? lineFeed : data + size;
            char *lineBegin = data + m_start;
            m_start = m_scanned = lineFeed ? int(lineFeed - data) + 1 : size;
            *begin = lineBegin;
            *end = dropCarriageReturns(lineBegin, lineEnd);
            return true;
        }
        if (m_atEnd || m_failed)
            return false;
        m_buffer.remove(0, m_start);
        m_scanned = m_buffer.size();
        m_start = 0;
        fill();
    }
}

void LogReader::fill()
{
    if (m_started) {
        if (!m_decoder) {
            readRaw(m_buffer, 1);
        } else {
            QByteArray raw;
            readRaw(raw, 1);
            m_buffer += m_encoder->fromUnicode(m_decoder->toUnicode(raw));
        }
        return;
    }
    m_started = true;
    readRaw(m_buffer, 4); // enough to see any byte-order mark
    if (!m_failed)
        detectByteOrderMark();
}

// Appends at least `atLeast` bytes unless the input ends or fails first.
void LogReader::readRaw(QByteArray &into, int atLeast)
{
    const int wanted = into.size() + atLeast;
    while (into.size() < wanted) {
        const int old = into.size();
        into.resize(old + kReadChunk);
        const qint64 got = m_device.read(into.data() + old, kReadChunk);
        into.resize(old + int(qMax<qint64>(got, 0)));
        if (got < 0)
            m_failed = true;
        if (got <= 0) {
            m_atEnd = true;
            break;
        }
    }
}

void LogReader::detectByteOrderMark()
{
    QTextCodec *unicode = QTextCodec::codecForUtfText(m_buffer, nullptr);
    if (!unicode)
        return;
    if (unicode->mibEnum() == kUtf8Mib) {
        m_buffer.remove(0, 3);
        m_textCodec = unicode;
        return;
    }
    // UTF-16 and UTF-32 are not ASCII-compatible: decode them and go on in
    // the system's encoding, as for any log.
    QTextCodec *system = QTextCodec::codecForLocale();
    m_decoder.reset(unicode->makeDecoder());
    m_encoder.reset(system->makeEncoder(QTextCodec::IgnoreHeader));
    m_textCodec = system;
    QString text = m_decoder->toUnicode(m_buffer);
    if (text.startsWith(QChar(QChar::ByteOrderMark))) // the mark is not text
        text.remove(0, 1);
    m_buffer = m_encoder->fromUnicode(text);
    m_buffer.reserve(2 * kReadChunk);
}

} // namespace quarnel
