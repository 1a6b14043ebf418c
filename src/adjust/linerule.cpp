#include "linerule.h"

#include "numbertext.h"
#include "temperature.h"

#include <QStringList>

#include <cstring>
#include <string_view>

namespace quarnel {

namespace {

bool isDataLine(const char *begin, const char *end)
{
    return begin != end && (*begin == '2' || *begin == '1')
           && std::string_view(begin, std::size_t(end - begin)).find(kMonitoringWord)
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

// Copies [begin, end) to `out`. The fields of a line are short, and for
// short spans a pair of overlapping fixed-size copies, which the compiler
// turns into a few moves, beats a call to memcpy.
char *copyBytes(const char *begin, const char *end, char *out)
{
    const std::size_t size = std::size_t(end - begin);
    if (size >= 8 && size <= 16) {
        std::memcpy(out, begin, 8);
        std::memcpy(out + size - 8, begin + size - 8, 8);
    } else if (size >= 4 && size < 8) {
        std::memcpy(out, begin, 4);
        std::memcpy(out + size - 4, begin + size - 4, 4);
    } else if (size < 4) {
        for (std::size_t i = 0; i < size; ++i)
            out[i] = begin[i];
    } else {
        std::memcpy(out, begin, size);
    }
    return out + size;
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

bool ReadingMemo::keyOf(const char *begin, const char *end, std::uint64_t *key)
{
    const std::size_t size = std::size_t(end - begin);
    if (size == 0 || size > sizeof *key)
        return false;
    std::uint64_t bytes = 0;
    for (std::size_t i = 0; i < size; ++i)
        bytes |= std::uint64_t(static_cast<unsigned char>(begin[i])) << (8 * i);
    // Only ASCII, and no NUL among the reading's own bytes (the rest of the
    // word is zero): NUL would make keys of different lengths alike.
    constexpr std::uint64_t kLow7 = 0x7f7f7f7f7f7f7f7fu;
    const std::uint64_t nonZero = ((bytes & kLow7) + kLow7) | bytes; // high bit: byte != 0
    const std::uint64_t used = size == 8 ? ~std::uint64_t(0) : (std::uint64_t(1) << (8 * size)) - 1;
    if ((bytes & ~kLow7) != 0 || ((nonZero | kLow7) & used) != used)
        return false;
    *key = bytes;
    return true;
}

const char *ReadingMemo::find(const char *begin, const char *end, int *length) const
{
    std::uint64_t key;
    if (!keyOf(begin, end, &key))
        return nullptr;
    const Slot &slot = m_slots[slotOf(key)];
    if (slot.key != key)
        return nullptr;
    *length = slot.length;
    return slot.printed;
}

void ReadingMemo::remember(const char *begin, const char *end, const char *printed, int length)
{
    std::uint64_t key;
    if (length > int(sizeof Slot::printed) || !keyOf(begin, end, &key))
        return;
    Slot &slot = m_slots[slotOf(key)];
    slot.key = key;
    std::memcpy(slot.printed, printed, std::size_t(length));
    slot.length = std::uint8_t(length);
}

char *writeAdjustedLine(const char *begin, const char *end, const TextEncoding &encoding,
                        char *out, ReadingMemo *memo)
{
    if (begin == end)
        return out;
    if (isDataLine(begin, end)) {
        const char *tab1 = nextTab(begin, end);
        const char *tab2 = tab1 == end ? end : nextTab(tab1 + 1, end);
        if (tab2 != end) {
            const char *field1 = tab1 + 1;
            const char *field2End = nextTab(tab2 + 1, end);
            int rememberedLength = 0;
            const char *remembered = memo ? memo->find(field1, tab2, &rememberedLength) : nullptr;
            float reading;
            if (remembered || (!isNan(field1, tab2) && readTemperature(field1, tab2, encoding, &reading))) {
                out = copyBytes(begin, field1, out); // time stamp and its tab
                if (remembered) {
                    out = copyBytes(remembered, remembered + rememberedLength, out);
                } else {
                    char *const printed = out;
                    out = writeOneDecimal(correctTemperature(reading), out);
                    if (memo)
                        memo->remember(field1, tab2, printed, int(out - printed));
                }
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

void appendAdjustedLine(const char *begin, const char *end, const TextEncoding &encoding,
                        QByteArray &out)
{
    const int before = out.size();
    out.resize(before + int(end - begin) + kMaxLineGrowth);
    char *written = writeAdjustedLine(begin, end, encoding, out.data() + before);
    out.resize(int(written - out.constData()));
}

} // namespace quarnel
