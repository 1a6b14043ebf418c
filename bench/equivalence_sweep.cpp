// The larger sweep behind the equivalence test: N random readings as text
// (default 20 million) must be read, corrected and printed exactly as
// QString::toFloat followed by QString::asprintf("%.1f") would.
//   equivalence_sweep [N]

#include "numbertext.h"
#include "temperature.h"

#include <QString>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

// Checks that readTemperature, correctTemperature and writeOneDecimal agree with QString::toFloat
// followed by asprintf("%.1f"), in both acceptance and printed text, for count readings (the first
// argument, else 20 million). The generator has a fixed seed, so runs repeat. Most values are
// uniform in -80 to 100. Each index divisible by 4 instead reinterprets 32 random bits as a float,
// which can give NaN, infinities, subnormals and huge values. Indexes with i % 8 == 1, never a
// multiple of 4, are printed in exponent form, and decimals run from 0 to 9. Any mismatch makes
// the exit status 1.
int main(int argc, char **argv)
{
    const long count = argc > 1 ? std::atol(argv[1]) : 20000000L;
    std::mt19937_64 random(27101510);
    std::uniform_real_distribution<double> plausible(-80.0, 100.0);
    std::uniform_int_distribution<std::uint32_t> bits;
    std::uniform_int_distribution<int> decimals(0, 9);
    const quarnel::TextEncoding codec = quarnel::TextEncoding::utf8();
    long mismatches = 0;
    for (long i = 0; i < count; ++i) {
        double value = plausible(random);
        if (i % 4 == 0) {
            const std::uint32_t pattern = bits(random);
            float f;
            std::memcpy(&f, &pattern, sizeof f);
            value = double(f);
        }
        const QByteArray text = QString::asprintf(i % 8 == 1 ? "%.*e" : "%.*f", decimals(random), value).toLatin1();

        bool toolkitOk = false;
        const float toolkitReading = QString::fromLatin1(text).toFloat(&toolkitOk);
        float reading = 0;
        const bool ok = quarnel::readTemperature(text.constData(), text.constData() + text.size(), codec, &reading);
        QByteArray printed, toolkitPrinted;
        if (ok) {
            char buffer[quarnel::kMaxOneDecimalLength];
            printed = QByteArray(buffer, int(quarnel::writeOneDecimal(quarnel::correctTemperature(reading), buffer) - buffer));
        }
        if (toolkitOk)
            toolkitPrinted = QString::asprintf("%.1f", quarnel::correctTemperature(toolkitReading)).toLatin1();
        if (ok != toolkitOk || printed != toolkitPrinted) {
            if (++mismatches <= 10)
                std::printf("mismatch: '%s' -> '%s', toolkit '%s'\n", text.constData(), printed.constData(),
                            toolkitPrinted.constData());
        }
    }
    std::printf("%ld readings, %ld mismatches\n", count, mismatches);
    return mismatches == 0 ? 0 : 1;
}
