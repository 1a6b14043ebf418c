#ifndef QUARNEL_LOGREADER_H
#define QUARNEL_LOGREADER_H

#include <QByteArray>

#include <memory>

class QIODevice;
class QTextCodec;
class QTextDecoder;
class QTextEncoder;

namespace quarnel {

// Splits a log into lines, reading it in chunks so that memory use does not
// grow with the file. Lines come as the file's own bytes, without line feeds
// and carriage returns, so whatever ASCII-compatible encoding a log uses
// passes through untouched. A UTF-8 byte-order mark is skipped; a UTF-16 or
// UTF-32 one makes the reader decode the log and hand out its lines in the
// system's 8-bit encoding.
class LogReader
{
public:
    explicit LogReader(QIODevice &device);
    ~LogReader();
    LogReader(const LogReader &) = delete;
    LogReader &operator=(const LogReader &) = delete;

    // The next line, valid until the next call; false at the end of the input
    // or on a read error.
    bool readLine(const char **begin, const char **end);
    bool failed() const { return m_failed; }

    // The encoding in which the lines are to be read as text.
    const QTextCodec *textCodec() const { return m_textCodec; }

private:
    void fill();
    void readRaw(QByteArray &into, int atLeast);
    void detectByteOrderMark();

    QIODevice &m_device;
    QByteArray m_buffer;
    int m_start = 0;    // first byte not handed out yet
    int m_scanned = 0;  // bytes before this offset hold no line feed
    bool m_started = false;
    bool m_atEnd = false;
    bool m_failed = false;
    const QTextCodec *m_textCodec;
    std::unique_ptr<QTextDecoder> m_decoder; // set for UTF-16 and UTF-32 logs
    std::unique_ptr<QTextEncoder> m_encoder;
};

} // namespace quarnel

#endif
