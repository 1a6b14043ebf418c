#include "numbertext.h"

#include <QString>
#include <QTextCodec>

#include <cmath>
#include <cstdint>
#include <limits>

namespace quarnel {

namespace {

// Exact powers of ten as doubles (all of them up to 1e22 are representable).
constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
constexpr int kMaxFastDigits = 15; // 10^15 < 2^53: the digits fit a double exactly

// [-]digits[.digits] with at most kMaxFastDigits digits in all. The mantissa and
// the power of ten are both exact doubles, so one division rounds correctly,
// giving the double the toolkit parses; it then narrows to float as the
// toolkit does. Returns false for anything else, to be read by the toolkit.
bool readPlainDecimal(const char *p, const char *end, float *value)
{
    const bool negative = p != end && *p == '-';
    if (negative)
        ++p;
    std::uint64_t mantissa = 0;
    int digits = 0;
    int fractionDigits = 0;
    bool seenPoint = false;
    bool digitBeforePoint = false;
    for (; p != end; ++p) {
        const char c = *p;
        if (c >= '0' && c <= '9') {
            if (++digits > kMaxFastDigits)
                return false;
            mantissa = mantissa * 10 + std::uint64_t(c - '0');
            if (seenPoint)
                ++fractionDigits;
            else
                digitBeforePoint = true;
        } else if (c == '.' && !seenPoint && digitBeforePoint) {
            seenPoint = true;
        } else {
            return false;
        }
    }
    if (!digitBeforePoint || (seenPoint && fractionDigits == 0))
        return false;
    double d = double(mantissa) / kPowersOfTen[fractionDigits];
    if (negative)
        d = -d;
    *value = static_cast<float>(d);
    return true;
}

// Rounds |value| * 10 to the nearest integer, exact ties away from zero.
// `value` is finite and below 1e15 in magnitude.
std::uint64_t tenthsRoundedHalfAway(double magnitude)
{
    if constexpr (std::numeric_limits<long double>::digits >= 64) {
        // 53 + 4 bits: the product is exact in extended precision.
        const long double tenths = static_cast<long double>(magnitude) * 10;
        const long double whole = std::floor(tenths);
        return std::uint64_t(whole) + (tenths - whole >= 0.5L ? 1 : 0);
    } else {
        // magnitude * 10 == high + low exactly.
        const double high = magnitude * 10;
        const double low = std::fma(magnitude, 10.0, -high);
        const double whole = std::floor(high);
        const double fraction = high - whole; // exact
        // fraction + low >= 0.5, decided without rounding: fraction - 0.5 is
        // exact whenever the answer is in doubt (fraction near 0.5).
        return std::uint64_t(whole) + (fraction - 0.5 >= -low ? 1 : 0);
    }
}

void appendWithToolkit(double value, QByteArray &out)
{
    out += QString::asprintf("%.1f", value).toLatin1();
}

} // namespace

bool readTemperature(const char *begin, const char *end, const QTextCodec *codec, float *value)
{
    if (readPlainDecimal(begin, end, value))
        return true;
    const int size = int(end - begin);
    const QString text = codec ? codec->toUnicode(begin, size) : QString::fromLatin1(begin, size);
    bool ok = false;
    const float parsed = text.toFloat(&ok);
    if (ok)
        *value = parsed;
    return ok;
}

void appendOneDecimal(double value, QByteArray &out)
{
    const double magnitude = std::fabs(value);
    if (!(magnitude < 1e15)) { // also NaN and infinities
        appendWithToolkit(value, out);
        return;
    }
    const std::uint64_t tenths = tenthsRoundedHalfAway(magnitude);
    char buffer[24];
    char *p = buffer + sizeof buffer;
    *--p = char('0' + tenths % 10);
    *--p = '.';
    std::uint64_t whole = tenths / 10;
    do {
        *--p = char('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    if (value < 0)
        *--p = '-';
    out.append(p, int(buffer + sizeof buffer - p));
}

} // namespace quarnel
