#include "linerule.h"

#include "numbertext.h"
#include "temperature.h"

#include <QStringList>

#include <cstring>
#include <string_view>

namespace quarnel {

namespace {

bool isDataLine(const LineShape &line)
{
    const char first = *line.begin;
    return (first == '2' || first == '1')
           && !(line.mayMentionMonitoring
                && std::string_view(line.begin, std::size_t(line.end - line.begin)).find(kMonitoringWord)
                       != std::string_view::npos);
}

bool isNan(const char *begin, const char *end)
{
    return end - begin == 3 && std::memcmp(begin, "nan", 3) == 0;
}

// Copies [begin, end) to `out`. The fields of a line are short, and for
// short spans a pair of overlapping fixed-size copies, which the compiler
// turns into a few moves, beats a call to memcpy.
Q_ALWAYS_INLINE char *copyBytes(const char *begin, const char *end, char *out)
{
    const std::size_t size = std::size_t(end - begin);
    if (size > 32) {
        std::memcpy(out, begin, size);
    } else if (size >= 16) {
        std::memcpy(out, begin, 16);
        std::memcpy(out + size - 16, begin + size - 16, 16);
    } else if (size >= 8) {
        std::memcpy(out, begin, 8);
        std::memcpy(out + size - 8, begin + size - 8, 8);
    } else if (size >= 4) {
        std::memcpy(out, begin, 4);
        std::memcpy(out + size - 4, begin + size - 4, 4);
    } else {
        for (std::size_t i = 0; i < size; ++i)
            out[i] = begin[i];
    }
    return out + size;
}

// What is written for a data line: its time stamp, the printed corrected
// value and its third field.
char *writeDataLine(const LineShape &line, const char *value, int valueLength, char *out)
{
    out = copyBytes(line.begin, line.tabs[0] + 1, out); // time stamp and its tab
    out = copyBytes(value, value + valueLength, out);
    out = copyBytes(line.tabs[1], line.tabs[2], out); // tab and third field
    *out++ = '\n';
    return out;
}

} // namespace

QString adjustLine(const QString &line)
{
    if (line.isEmpty())
        return QString();
    const QChar first = line.at(0);
    const bool dataLine = (first == QLatin1Char('2') || first == QLatin1Char('1'))
                          && !line.contains(QLatin1String(kMonitoringWord));
    if (dataLine) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() >= 3 && fields.at(1) != QLatin1String("nan")) {
            bool ok = false;
            const float reading = fields.at(1).toFloat(&ok);
            if (ok) {
                return fields.at(0) + QLatin1Char('\t')
                       + QString::asprintf("%.1f", correctTemperature(reading))
                       + QLatin1Char('\t') + fields.at(2) + QLatin1Char('\n');
            }
        }
    }
    return line + QLatin1Char('\n');
}

void ReadingMemo::remember(const char *begin, const char *end, const char *printed, int length)
{
    std::uint64_t key;
    if (length > int(sizeof Slot::printed) || !keyOf(begin, end, end, &key))
        return;
    Slot &slot = m_slots[slotOf(key)];
    slot.key = key;
    std::memcpy(slot.printed, printed, std::size_t(length));
    slot.length = std::uint8_t(length);
}

LineShape shapeOfLine(const char *begin, const char *end)
{
    LineShape line{begin, end, {end, end, end}, false};
    const char *from = begin;
    for (const char *&tab : line.tabs) {
        const void *found = std::memchr(from, '\t', std::size_t(end - from));
        if (!found)
            break;
        tab = static_cast<const char *>(found);
        from = tab + 1;
    }
    line.mayMentionMonitoring = std::memchr(begin, 'm', std::size_t(end - begin)) != nullptr;
    return line;
}

char *writeAdjustedLine(const LineShape &line, const TextEncoding &encoding, char *out,
                        ReadingMemo *memo)
{
    if (line.begin == line.end)
        return out;
    if (isDataLine(line) && line.tabs[1] != line.end) {
        const char *const reading = line.tabs[0] + 1;
        const char *const readingEnd = line.tabs[1];
        int length = 0;
        if (const char *remembered = memo ? memo->find(reading, readingEnd, line.end, &length) : nullptr)
            return writeDataLine(line, remembered, length, out);
        float value;
        if (!isNan(reading, readingEnd) && readTemperature(reading, readingEnd, encoding, &value)) {
            char printed[kMaxOneDecimalLength];
            length = int(writeOneDecimal(correctTemperature(value), printed) - printed);
            if (memo)
                memo->remember(reading, readingEnd, printed, length);
            return writeDataLine(line, printed, length, out);
        }
    }
    out = copyBytes(line.begin, line.end, out);
    *out++ = '\n';
    return out;
}

void appendAdjustedLine(const char *begin, const char *end, const TextEncoding &encoding,
                        QByteArray &out)
{
    const int before = out.size();
    out.resize(before + int(end - begin) + kMaxLineGrowth);
    char *written = writeAdjustedLine(begin, end, encoding, out.data() + before);
    out.resize(int(written - out.constData()));
}

} // namespace quarnel
