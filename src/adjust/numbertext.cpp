// Numbers as text: reading a temperature reading as the toolkit reads it,
// and printing a value with one decimal, fast and exactly.

#include "numbertext.h"

#include <QString>

#include <cmath>
#include <cstdint>
#include <cstring>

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

// |value| * 10 rounded to the nearest integer, exact ties away from zero,
// for a finite `magnitude` below 1e15. Integer arithmetic on the double's own
// bits keeps every step exact: magnitude = mantissa * 2^-shift.
std::uint64_t tenthsRoundedHalfAway(double magnitude)
{
    std::uint64_t bits;
    std::memcpy(&bits, &magnitude, sizeof bits);
    const int biasedExponent = int(bits >> 52);
    if (biasedExponent == 0) // zero or subnormal: far below 0.05
        return 0;
    const std::uint64_t mantissa = (bits & ((std::uint64_t(1) << 52) - 1)) | (std::uint64_t(1) << 52);
    const int shift = 1075 - biasedExponent; // at least 3 below 1e15 (< 2^50)
    if (shift >= 64)
        return 0;
    const std::uint64_t tenfold = mantissa * 10; // below 2^57
    const std::uint64_t whole = tenfold >> shift;
    const std::uint64_t rest = tenfold & ((std::uint64_t(1) << shift) - 1);
    return whole + (rest >= (std::uint64_t(1) << (shift - 1)) ? 1 : 0);
}

} // namespace

bool readTemperature(const char *begin, const char *end, const TextEncoding &encoding,
                     float *value, const ReadingCuts *cuts)
{
    const bool cut = cuts && !cuts->empty();
    if (!cut && readPlainDecimal(begin, end, value))
        return true;
    const QString text = cut ? cuts->decode(begin, end, encoding) : encoding.decode(begin, end - begin);
    bool ok = false;
    const float parsed = text.toFloat(&ok);
    if (ok)
        *value = parsed;
    return ok;
}

char *writeOneDecimal(double value, char *out)
{
    const double magnitude = std::fabs(value);
    if (!(magnitude < 1e15)) { // also NaN and infinities: rare, left to the toolkit
        const QByteArray text = QString::asprintf("%.1f", value).toLatin1();
        std::memcpy(out, text.constData(), std::size_t(text.size()));
        return out + text.size();
    }
    std::uint64_t tenths = tenthsRoundedHalfAway(magnitude);
    char digits[20];
    char *p = digits + sizeof digits;
    *--p = char('0' + tenths % 10);
    tenths /= 10;
    *--p = '.';
    do {
        *--p = char('0' + tenths % 10);
        tenths /= 10;
    } while (tenths != 0);
    if (value < 0)
        *out++ = '-';
    const std::size_t length = std::size_t(digits + sizeof digits - p);
    std::memcpy(out, p, length);
    return out + length;
}

} // namespace quarnel
