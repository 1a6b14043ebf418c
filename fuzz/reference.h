#ifndef QUARNEL_FUZZ_REFERENCE_H
#define QUARNEL_FUZZ_REFERENCE_H

// The rule for one line and for a whole log, written plainly from its words
// on the toolkit's own functions, for the fuzzers to hold the fast code to.

#include "temperature.h"
#include "textencoding.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace reference {

// A reading is the field's text, decoded as the log's decoder would in the
// middle of a file, and read by QString::toFloat.
inline bool readReading(const QByteArray &field, float *value)
{
    bool ok = false;
    *value = quarnel::TextEncoding::utf8().decode(field.constData(), field.size()).toFloat(&ok);
    return ok;
}

inline QByteArray adjustLine(const QByteArray &line)
{
    if (line.isEmpty())
        return QByteArray();
    const bool dataLine = (line.at(0) == '1' || line.at(0) == '2') && !line.contains("monitoring");
    if (dataLine) {
        const QList<QByteArray> fields = line.split('\t');
        float reading;
        if (fields.size() >= 3 && fields.at(1) != "nan" && readReading(fields.at(1), &reading)) {
            return fields.at(0) + '\t'
                   + QString::asprintf("%.1f", quarnel::correctTemperature(reading)).toLatin1() + '\t'
                   + fields.at(2) + '\n';
        }
    }
    return line + '\n';
}

// The log's text: after a UTF-16 or UTF-32 mark decoded whole and put in
// the system's encoding (UTF-8 here), after a UTF-8 mark without it.
inline QByteArray logText(const QByteArray &file)
{
    int markLength = 0;
    switch (quarnel::detectByteOrderMark(file.left(4), &markLength)) {
    case quarnel::ByteOrderMark::None:
        return file;
    case quarnel::ByteOrderMark::Utf8:
        return file.mid(markLength);
    case quarnel::ByteOrderMark::Wide:
        break;
    }
    QByteArray text;
    quarnel::WideTextTranscoder(file.left(4)).transcode(file.constData(), file.size(), text);
    return text;
}

struct LogCopy
{
    QByteArray copy;
    bool headerQuestion = false; // the second line is missing or lacks "Conditions log"
};

inline LogCopy adjustLog(const QByteArray &file)
{
    QByteArray text = logText(file);
    text.replace('\r', QByteArray());
    QList<QByteArray> lines = text.split('\n');
    if (text.endsWith('\n') || text.isEmpty())
        lines.removeLast();
    LogCopy result;
    result.headerQuestion = !lines.isEmpty() && (lines.size() < 2 || !lines.at(1).contains("Conditions log"));
    for (const QByteArray &line : lines)
        result.copy += adjustLine(line);
    return result;
}

} // namespace reference

#endif
