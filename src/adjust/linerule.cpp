#include "linerule.h"

#include "numbertext.h"
#include "temperature.h"

#include <QTextCodec>

#include <cstring>
#include <string_view>

namespace quarnel {

namespace {

bool isDataLine(const char *begin, const char *end)
{
    return begin != end && (*begin == '2' || *begin == '1')
           && std::string_view(begin, std::size_t(end - begin)).find("monitoring")
                  == std::string_view::npos;
}

const char *nextTab(const char *p, const char *end)
{
    const void *tab = std::memchr(p, '\t', std::size_t(end - p));
    return tab ? static_cast<const char *>(tab) : end;
}

bool isNan(const char *begin, const char *end)
{
    return end - begin == 3 && std::memcmp(begin, "nan", 3) == 0;
}

char *copyBytes(const char *begin, const char *end, char *out)
{
    const std::size_t size = std::size_t(end - begin);
    std::memcpy(out, begin, size);
    return out + size;
}

} // namespace

char *writeAdjustedLine(const char *begin, const char *end, const QTextCodec *codec, char *out)
{
    if (begin == end)
        return out;
    if (isDataLine(begin, end)) {
        const char *tab1 = nextTab(begin, end);
        const char *tab2 = tab1 == end ? end : nextTab(tab1 + 1, end);
        if (tab2 != end) {
            const char *field1 = tab1 + 1;
            const char *field2End = nextTab(tab2 + 1, end);
            float reading;
            if (!isNan(field1, tab2) && readTemperature(field1, tab2, codec, &reading)) {
                out = copyBytes(begin, field1, out); // time stamp and its tab
                out = writeOneDecimal(correctTemperature(reading), out);
                out = copyBytes(tab2, field2End, out); // tab and third field
                *out++ = '\n';
                return out;
            }
        }
    }
    out = copyBytes(begin, end, out);
    *out++ = '\n';
    return out;
}

void appendAdjustedLine(const char *begin, const char *end, const QTextCodec *codec,
                        QByteArray &out)
{
    const int before = out.size();
    out.resize(before + int(end - begin) + kMaxLineGrowth);
    char *written = writeAdjustedLine(begin, end, codec, out.data() + before);
    out.resize(int(written - out.constData()));
}

QString adjustLine(const QString &line)
{
    // One rule for both forms: UTF-8 carries every QString through unchanged.
    const QByteArray bytes = line.toUtf8();
    QByteArray out;
    appendAdjustedLine(bytes.constData(), bytes.constData() + bytes.size(),
                       QTextCodec::codecForMib(106), out);
    return QString::fromUtf8(out);
}

} // namespace quarnel
