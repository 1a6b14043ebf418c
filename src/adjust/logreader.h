// Reads a log and splits it into lines and blocks of lines, in a buffer of
// fixed size, whatever the size of the file or the length of its lines.

#ifndef QUARNEL_LOGREADER_H
#define QUARNEL_LOGREADER_H

#include "logdevices.h"
#include "readingcuts.h"
#include "textencoding.h"

#include <QByteArray>

#include <memory>

class QIODevice;

namespace quarnel {

// Splits a log into lines, reading it into a buffer of fixed size so that
// memory use depends neither on the size of the file nor on the length of
// its lines. Lines come as the file's own bytes, without line feeds and
// carriage returns, so whatever ASCII-compatible encoding a log uses passes
// through untouched. A UTF-8 byte-order mark is skipped; a UTF-16 or UTF-32
// one makes the reader decode the log and hand out its lines in the system's
// 8-bit encoding.
//
// A line longer than the buffer is handed out in pieces instead, and can be
// read a second time when the log is a regular file read as it is. From a
// source that cannot be read twice (a pipe, or a decoded log), a line that
// the caller must see whole is held in a buffer that grows up to a limit.
class LogReader
{
public:
    // Without `canSeek`, the log is read once even from a device that could
    // go back (standard input redirected from a file may not start at its
    // beginning).
    LogReader(QIODevice &device, qint64 bufferBytes, qint64 wholeLineLimit, bool canSeek = true);
    ~LogReader();
    LogReader(const LogReader &) = delete;
    LogReader &operator=(const LogReader &) = delete;

    // Called before every read from the device with the bytes read so far;
    // when it returns false, the reader stops as though reading had failed.
    using ReadWatch = WatchedDevice::Watch;
    void setReadWatch(ReadWatch watch) { m_watched.setWatch(std::move(watch)); }
    // Whether the watch stopped the reader.
    bool stopped() const { return m_watched.stopped(); }

    enum class Next {
        Line,        // a whole line, valid until the next call
        LongLine,    // a line longer than the buffer: read it with nextPiece()
        End,         // no more lines
        Failed,      // reading failed
        LineTooLong, // a line to hold whole is longer than the limit
    };

    // `holdWhole` asks for the line whole even when it outgrows the buffer,
    // where it cannot be read twice. A line that begins with '1' or '2' is
    // always held whole there, since what to write for it depends on its end.
    Next next(const char **begin, const char **end, bool holdWhole = false);

    // The whole lines at hand as one block of about the buffer's size, as
    // they are in the log (carriage returns included), ending with a line
    // feed or at the end of the input; for work on several lines at once.
    // A block stays valid until nextBlock() has been called twice more, and
    // next() goes on after it. False, with nothing handed out, when no whole
    // line is at hand: at the end, on a failure, or before a line longer
    // than the buffer; next() tells which.
    bool nextBlock(char **begin, char **end);

    // The next piece of a long line (possibly empty once its carriage returns
    // are dropped); false after its last piece, or when reading fails.
    bool nextPiece(const char **begin, const char **end);
    // Whether the long line may be a data line: its text begins with '1' or
    // '2', or with more carriage returns than the buffer holds.
    bool longLineMayBeData() const { return m_longLineMayBeData; }
    // Whether readLongLineAgain() works: the log is a regular file, read as
    // it is, that may be read again.
    bool canReadAgain() const;
    // Goes back to the start of the long line, to read its pieces again.
    bool readLongLineAgain();

    // Whether the last line, or the last piece, ended at a line feed rather
    // than at the end of the input. Carriage returns after the last line
    // feed are no line at all.
    bool endedAtLineFeed() const { return m_endedAtLineFeed; }

    // Where carriage returns cut the reading of the last line handed out, or
    // of the long line read so far.
    const ReadingCuts &readingCuts() const { return m_cuts; }

    bool failed() const { return m_failed; }
    const TextEncoding &encoding() const { return m_encoding; }

private:
    void fill();
    void makeRoom();
    qint64 filledBlockEnd();
    void start();
    void handOut(qint64 from, qint64 to, const char **begin, const char **end);

    WatchedDevice m_watched;
    std::unique_ptr<WideTextDevice> m_decoded; // for UTF-16 and UTF-32 logs
    QIODevice *m_source = &m_watched;          // what the lines are read from
    const bool m_canSeek; // and is no pipe
    const qint64 m_bufferBytes;
    const qint64 m_wholeLineLimit;
    QByteArray m_buffer; // its size is the capacity; m_size bytes are valid
    qint64 m_size = 0;
    qint64 m_start = 0;        // first byte not handed out yet
    qint64 m_scanned = 0;      // bytes before this offset hold no line feed
    qint64 m_bufferOffset = 0; // where m_buffer starts in the file
    qint64 m_longLineOffset = -1; // where the long line being read starts
    bool m_longLineEnded = false;
    bool m_endedAtLineFeed = false;
    bool m_longLineMayBeData = false;
    bool m_started = false;
    bool m_atEnd = false;
    bool m_failed = false;
    TextEncoding m_encoding = TextEncoding::system();
    QByteArray m_retired[2]; // the buffers of the last two blocks, newest first
    ReadingCuts m_cuts;
};

} // namespace quarnel

#endif
