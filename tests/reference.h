// The reference: the rule for one line and for a whole log, written plainly
// from its words on the toolkit's own text stream and number functions, the
// one the tests, the fuzzers and the benchmarks hold the fast code to.

#ifndef QUARNEL_REFERENCE_H
#define QUARNEL_REFERENCE_H

// Nothing here decodes text with the program's own code: the stream reads
// the log in the locale's encoding (UTF-8 in the tests and the fuzzers, see
// useUtf8AsSystemEncoding()), a byte-order mark choosing another, and
// decides every line; the program's documented policies are mapped on top,
// each named where it is.

#include "temperature.h"

#include <QBuffer>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTextStream>

namespace reference {

// Policy: a reading over 1 MiB is not read; its line is copied unchanged.
constexpr int kMaxReadingBytes = 1 << 20;

// The text of bytes from the middle of a log, as its stream decodes them:
// `textMode` drops carriage returns after decoding, as a stream on a device
// opened in text mode does. A character put before the bytes keeps a U+FEFF
// at their start a character (the stream takes one only at the start of the
// file for a byte-order mark), and a line feed after them ends a character
// cut short at their end, as the line's own line feed does in the log.
inline QString streamText(const QByteArray &bytes, bool textMode)
{
    QByteArray framed = "x" + bytes + "\n";
    QBuffer buffer(&framed);
    buffer.open(textMode ? QIODevice::ReadOnly | QIODevice::Text : QIODevice::ReadOnly);
    QTextStream stream(&buffer);
    QString text = stream.readAll();
    return text.mid(1, text.size() - 2);
}

// The line rule on a line's text as it stands (QString::split, toFloat,
// asprintf("%.1f")): whether the line is rewritten, and its printed value.
// Policy: a reading that is not a number, or is over 1 MiB, leaves the line
// as it is.
inline bool rewrittenValue(const QString &text, int readingBytes, QByteArray *value)
{
    const bool dataLine = (text.startsWith(QLatin1Char('1')) || text.startsWith(QLatin1Char('2')))
                          && !text.contains(QLatin1String("monitoring"));
    if (!dataLine)
        return false;
    const QStringList fields = text.split(QLatin1Char('\t'));
    if (fields.size() < 3 || fields.at(1) == QLatin1String("nan") || readingBytes > kMaxReadingBytes)
        return false;
    bool ok = false;
    const float reading = fields.at(1).toFloat(&ok);
    if (ok)
        *value = QString::asprintf("%.1f", quarnel::correctTemperature(reading)).toLatin1();
    return ok;
}

// What to write for a line, decided on its text. Policy: what is copied is
// the line's own bytes (`bytes`, carriage returns dropped), not the stream's
// re-encoding of its text, so that bytes the stream would replace pass
// through; an empty line is one without bytes.
inline QByteArray lineOutput(const QString &text, const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return QByteArray();
    const QList<QByteArray> fields = bytes.split('\t');
    QByteArray value;
    if (fields.size() >= 3 && rewrittenValue(text, fields.at(1).size(), &value))
        return fields.at(0) + '\t' + value + '\t' + fields.at(2) + '\n';
    return bytes + '\n';
}

// Whether a line's reading is left uncorrected and counted so: a data line
// that is not rewritten, its reading not "nan".
inline bool leftUncorrected(const QString &text, const QByteArray &bytes)
{
    if (bytes.isEmpty() || !(text.startsWith(QLatin1Char('1')) || text.startsWith(QLatin1Char('2')))
        || text.contains(QLatin1String("monitoring")))
        return false;
    const QStringList fields = text.split(QLatin1Char('\t'));
    if (fields.size() >= 3 && fields.at(1) == QLatin1String("nan"))
        return false;
    // Not rewritten, as lineOutput() decides it.
    const QList<QByteArray> byteFields = bytes.split('\t');
    QByteArray value;
    return !(byteFields.size() >= 3 && rewrittenValue(text, byteFields.at(1).size(), &value));
}

// A reading field read as the stream decodes it, by QString::toFloat.
inline bool readReading(const QByteArray &field, float *value)
{
    bool ok = false;
    *value = streamText(field, false).toFloat(&ok);
    return ok;
}

// One line's bytes as they are: a carriage return in them is a character.
inline QByteArray adjustLine(const QByteArray &line)
{
    return lineOutput(streamText(line, false), line);
}

inline bool lineLeftUncorrected(const QByteArray &line)
{
    return leftUncorrected(streamText(line, false), line);
}

// One line as the log has it between two line feeds: its carriage returns
// dropped after decoding.
inline QByteArray adjustLogLine(const QByteArray &line)
{
    QByteArray bytes = line;
    bytes.replace('\r', QByteArray());
    return lineOutput(streamText(line, true), bytes);
}

struct LogCopy
{
    QByteArray copy;
    bool headerQuestion = false; // the second line is missing or lacks "Conditions log"
    int uncorrected = 0;         // data lines whose reading was left as it was
    int firstUncorrectedLine = 0; // the first of them, from 1

    void count(int lineIndex)
    {
        if (uncorrected++ == 0)
            firstUncorrectedLine = lineIndex + 1;
    }
};

// The lines of a log as its stream reads them, text mode, readLine to the
// end.
inline QStringList streamLines(QByteArray file)
{
    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly | QIODevice::Text);
    QTextStream stream(&buffer);
    QStringList lines;
    for (QString line = stream.readLine(); !line.isNull(); line = stream.readLine())
        lines.append(line);
    return lines;
}

inline bool wideMark(const QByteArray &file)
{
    return file.startsWith("\xff\xfe") || file.startsWith("\xfe\xff") || file.startsWith(QByteArray("\0\0\xfe\xff", 4));
}

inline LogCopy adjustLog(const QByteArray &file)
{
    LogCopy result;
    const QStringList lines = streamLines(file);
    if (wideMark(file)) {
        // A UTF-16 or UTF-32 log: the copy is the stream's text, rewritten
        // as text and written through a stream in the locale's encoding.
        QBuffer buffer(&result.copy);
        buffer.open(QIODevice::WriteOnly);
        QTextStream out(&buffer);
        for (int i = 0; i < lines.size(); ++i) {
            const QString &line = lines.at(i);
            if (line.isEmpty())
                continue;
            const QStringList fields = line.split(QLatin1Char('\t'));
            QByteArray value;
            if (rewrittenValue(line, fields.value(1).toUtf8().size(), &value)) {
                out << fields.at(0) << '\t' << QString::fromLatin1(value) << '\t' << fields.at(2) << '\n';
            } else {
                out << line << '\n';
                if (leftUncorrected(line, line.toUtf8()))
                    result.count(i);
            }
        }
        out.flush();
        result.headerQuestion = lines.size() < 2 || !lines.at(1).contains(QLatin1String("Conditions log"));
        return result;
    }
    // Policy: a UTF-8 byte-order mark is no text; the bytes of each line are
    // those between the log's line feeds, which the stream's lines follow
    // one for one.
    const QByteArray text = file.startsWith("\xef\xbb\xbf") ? file.mid(3) : file;
    QList<QByteArray> rawLines = text.split('\n');
    if (text.endsWith('\n') || text.isEmpty())
        rawLines.removeLast();
    // Policy: carriage returns after the last line feed are no line.
    if (!rawLines.isEmpty() && !text.endsWith('\n') && rawLines.last().count('\r') == rawLines.last().size())
        rawLines.removeLast();
    result.headerQuestion = rawLines.size() < 2 || !lines.value(1).contains(QLatin1String("Conditions log"));
    for (int i = 0; i < rawLines.size(); ++i) {
        QByteArray bytes = rawLines.at(i);
        bytes.replace('\r', QByteArray());
        result.copy += lineOutput(lines.value(i), bytes);
        if (leftUncorrected(lines.value(i), bytes))
            result.count(i);
    }
    return result;
}

} // namespace reference

#endif
