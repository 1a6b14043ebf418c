// Number reading and printing against QString::toFloat and
// QString::asprintf("%.1f").

#include "numbertext.h"
#include "reference.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The reference reads text as a stream does, in the locale's encoding:
// UTF-8 here, as the fast code is given.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    quarnel::useUtf8AsSystemEncoding();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const auto *text = reinterpret_cast<const char *>(data);

    float fast = 0;
    float expected = 0;
    const QByteArray field(text, int(size));
    const bool fastOk = quarnel::readTemperature(text, text + size, quarnel::TextEncoding::utf8(), &fast);
    const bool expectedOk = reference::readReading(field, &expected);
    if (fastOk != expectedOk
        || (fastOk && std::memcmp(&fast, &expected, sizeof fast) != 0
            && !(std::isnan(fast) && std::isnan(expected)))) {
        std::fprintf(stderr, "reading '%s': %d %.9g, toolkit %d %.9g\n", field.toHex().constData(),
                     int(fastOk), double(fast), int(expectedOk), double(expected));
        std::abort();
    }

    // The same bytes as a double, and the correction of a float, printed.
    if (size >= sizeof(double)) {
        double value;
        std::memcpy(&value, data, sizeof value);
        float reading;
        std::memcpy(&reading, data, sizeof reading);
        for (const double v : {value, quarnel::correctTemperature(reading)}) {
            char printed[quarnel::kMaxOneDecimalLength];
            const QByteArray mine(printed, int(quarnel::writeOneDecimal(v, printed) - printed));
            const QByteArray toolkit = QString::asprintf("%.1f", v).toLatin1();
            if (mine != toolkit) {
                std::fprintf(stderr, "printing %a: '%s', toolkit '%s'\n", v, mine.constData(),
                             toolkit.constData());
                std::abort();
            }
        }
    }
    return 0;
}
