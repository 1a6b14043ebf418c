// The line rule: what the copy holds for one line of a log (a data line's
// temperature reading corrected, everything else kept).

#include "linerule.h"

#include "numbertext.h"
#include "temperature.h"

#include <QStringList>

#include <cstring>

namespace quarnel {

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

bool detail::printCorrected(const char *begin, const char *end, const TextEncoding &encoding,
                            char *printed, int *length, ReadingMemo *memo, const ReadingCuts *cuts)
{
    float reading;
    if (isNanText(begin, end) || !readTemperature(begin, end, encoding, &reading, cuts))
        return false;
    *length = int(writeOneDecimal(correctTemperature(reading), printed) - printed);
    if (memo)
        memo->remember(begin, end, printed, *length);
    return true;
}

bool appendAdjustedLine(const char *begin, const char *end, const TextEncoding &encoding,
                        QByteArray &out)
{
    const int before = out.size();
    out.resize(before + int(end - begin) + kMaxLineGrowth);
    bool leftUncorrected = false;
    char *written = writeAdjustedLine(begin, end, encoding, out.data() + before, nullptr, &leftUncorrected);
    out.resize(int(written - out.constData()));
    return leftUncorrected;
}

} // namespace quarnel
