// The correction formula, and the proof that the fast number reading and
// printing give exactly what QString::toFloat and QString::asprintf give.

#include "numbertext.h"
#include "temperature.h"
#include "testsupport.h"

#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

using namespace quarnel;

namespace {

// Formats a value with the program's own printer: writeOneDecimal fills the stack buffer and
// returns a pointer just past the last character, so the distance from the start gives the length,
// and no terminating zero is needed.
QByteArray printed(double value)
{
    char text[kMaxOneDecimalLength];
    return QByteArray(text, int(writeOneDecimal(value, text) - text));
}

QByteArray printedByToolkit(double value)
{
    // This is the reference that each test below compares the fast printer against: one digit
    // after the point, as Latin-1 bytes.
    return QString::asprintf("%.1f", value).toLatin1();
}

// Compares one text's reading with the toolkit's; returns an empty string or
// a description of the difference.
QString readingMismatch(const QByteArray &text)
{
    bool toolkitOk = false;
    const QString decoded = TextEncoding::utf8().decode(text.constData(), text.size());
    const float expected = decoded.toFloat(&toolkitOk);
    // Starts from a value no row reads, so a read that reports success without storing anything
    // still shows up as a difference.
    float actual = -12345.0f;
    const bool ok = readTemperature(text.constData(), text.constData() + text.size(),
                                    TextEncoding::utf8(), &actual);
    // Both readers must accept or reject the same text, even where neither produces a number.
    if (ok != toolkitOk)
        return QStringLiteral("'%1': accepted %2, toolkit %3").arg(decoded).arg(int(ok)).arg(int(toolkitOk));
    // The bits are compared rather than the values, so that 0 and -0 count as different; two NaNs
    // are let through because their bit patterns may differ.
    if (ok && std::memcmp(&expected, &actual, sizeof expected) != 0
        && !(std::isnan(expected) && std::isnan(actual))) {
        return QStringLiteral("'%1': read %2, toolkit %3")
            .arg(decoded)
            .arg(double(actual), 0, 'g', 9)
            .arg(double(expected), 0, 'g', 9);
    }
    return QString();
}

} // namespace

class TestNumberText : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { testsupport::pinLocale(); }

    void correctionOfWorkedReadings_data();
    void correctionOfWorkedReadings();
    void oneDecimalPrinting_data();
    void oneDecimalPrinting();
    void readingLikeToolkit_data();
    void readingLikeToolkit();
    void randomReadingsMatchToolkit();
    void randomValuesPrintLikeToolkit();
};

void TestNumberText::correctionOfWorkedReadings_data()
{
    QTest::addColumn<float>("reading");
    QTest::addColumn<double>("corrected");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("0") << 0.0f << -2.8884 << QByteArray("-2.9");
    QTest::newRow("10") << 10.0f << 6.340317 << QByteArray("6.3");
    QTest::newRow("20") << 20.0f << 16.120728 << QByteArray("16.1");
    QTest::newRow("20.5") << 20.5f << 16.627436 << QByteArray("16.6");
    QTest::newRow("25") << 25.0f << 21.255403 << QByteArray("21.3");
    QTest::newRow("35") << 35.0f << 31.804705 << QByteArray("31.8");
    QTest::newRow("60") << 60.0f << 54.071712 << QByteArray("54.1");
    QTest::newRow("-5") << -5.0f << -7.455239 << QByteArray("-7.5");
    QTest::newRow("-20") << -20.0f << -22.510032 << QByteArray("-22.5");
    QTest::newRow("-40") << -40.0f << -53.578728 << QByteArray("-53.6");
    // Close to zero, the sign survives rounding for -0.062 ("-0.1"), while 0.029 rounds down to
    // "0.0".
    QTest::newRow("3.1") << 3.1f << -0.062 << QByteArray("-0.1");
    QTest::newRow("3.2") << 3.2f << 0.029 << QByteArray("0.0");
}

void TestNumberText::correctionOfWorkedReadings()
{
    QFETCH(float, reading);
    QFETCH(double, corrected);
    QFETCH(QByteArray, text);

    const double value = correctTemperature(reading);
    // The expected corrections are given to about six decimals, so a tolerance of 5e-4 is enough;
    // on failure the message shows the value with seven decimals.
    QVERIFY2(std::fabs(value - corrected) < 5e-4, qPrintable(QString::number(value, 'f', 7)));
    // Both printers must give the row's text, which also proves that the two printers agree.
    QCOMPARE(printed(value), text);
    QCOMPARE(printedByToolkit(value), text);
}

void TestNumberText::oneDecimalPrinting_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QByteArray>("text");

    // Exact ties round away from zero (the C library would round to even).
    QTest::newRow("tie -2.25") << -2.25 << QByteArray("-2.3");
    QTest::newRow("tie 2.25") << 2.25 << QByteArray("2.3");
    QTest::newRow("tie 0.25") << 0.25 << QByteArray("0.3");
    QTest::newRow("tie -0.75") << -0.75 << QByteArray("-0.8");
    // Not ties: the nearest doubles lie on either side of the half.
    QTest::newRow("0.15 below half") << 0.15 << QByteArray("0.1");
    QTest::newRow("0.05 above half") << 0.05 << QByteArray("0.1");
    // A negative value that rounds to zero keeps its sign, yet negative zero itself prints as
    // "0.0".
    QTest::newRow("negative rounds to zero") << -0.04 << QByteArray("-0.0");
    QTest::newRow("negative zero") << -0.0 << QByteArray("0.0");
    QTest::newRow("zero") << 0.0 << QByteArray("0.0");
    // Rounding 9.96 up carries into a new integer digit.
    QTest::newRow("carry") << 9.96 << QByteArray("10.0");
    QTest::newRow("large") << 123456789012.34 << QByteArray("123456789012.3");
    // The toolkit's own output is the expected text here, so this row only checks that the two
    // printers agree on a very long integer part.
    QTest::newRow("huge") << 1e300 << printedByToolkit(1e300);
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << QByteArray("nan");
    QTest::newRow("inf") << std::numeric_limits<double>::infinity() << QByteArray("inf");
    QTest::newRow("-inf") << -std::numeric_limits<double>::infinity() << QByteArray("-inf");
}

void TestNumberText::oneDecimalPrinting()
{
    QFETCH(double, value);
    QFETCH(QByteArray, text);

    QCOMPARE(printed(value), text);
    QCOMPARE(printedByToolkit(value), text);
}

void TestNumberText::readingLikeToolkit_data()
{
    QTest::addColumn<QByteArray>("text");

    // The texts cover signs, surrounding whitespace, exponents, values past the float range in
    // both directions, special values in several spellings, separators the reader must reject,
    // empty and malformed text, long digit strings and texts with bytes outside ASCII.
    const char *const texts[] = {
        "20", "20.5", "-20.5", "-0", "0", "007.50", "1.", ".5", "-.5", "+5", " 20.5", "20.5 ",
        "\t20.5", "5e1", "1E2", "1e+2", "2.5e-3", "1e39", "-1e39", "1e-50", "3.4028235e38",
        "inf", "-inf", "nan", "NaN", "NAN", "Infinity", "20,5", "0x10", "", " ", "-", ".",
        "abc", "1 2", "--5", "1_0", "123456789012345", "1234567890123456", "0.000000000000001",
        "0.1234567890123456789", "99999999999999999999", "\302\24020.5", "20.5\xc2\xb0",
        "\xd9\xa3",
    };
    for (const char *text : texts)
        QTest::newRow(text) << QByteArray(text);
}

void TestNumberText::readingLikeToolkit()
{
    QFETCH(QByteArray, text);
    const QString mismatch = readingMismatch(text);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

void TestNumberText::randomReadingsMatchToolkit()
{
    // A fixed seed makes every run see the same values, so a failure can be reproduced.
    std::mt19937_64 random(20151027);
    std::uniform_real_distribution<double> plausible(-80.0, 100.0);
    std::uniform_int_distribution<std::uint32_t> bits;
    std::uniform_int_distribution<int> decimals(0, 17);
    const char *const formats[] = {"%.*f", "%.*e", "%.*g"};
    QStringList mismatches;
    // The loop stops after ten mismatches, which keeps the failure message short.
    for (int i = 0; i < 300000 && mismatches.size() < 10; ++i) {
        double value;
        // Every third value is a random 32-bit float pattern, so NaNs, infinities, subnormals and
        // huge values occur. Because i % 3 also picks the format, these values are always printed
        // with "%.*f"; for example, i = 1 uses "%.*e" and i = 2 uses "%.*g", both on plausible
        // readings.
        if (i % 3 == 0) {
            const std::uint32_t pattern = bits(random);
            float f;
            std::memcpy(&f, &pattern, sizeof f);
            value = double(f);
        } else {
            value = plausible(random);
        }
        const QByteArray text =
            QString::asprintf(formats[i % 3], decimals(random), value).toLatin1();
        const QString mismatch = readingMismatch(text);
        if (!mismatch.isEmpty())
            mismatches << mismatch;
    }
    QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.join(QLatin1Char('\n'))));
}

void TestNumberText::randomValuesPrintLikeToolkit()
{
    std::mt19937_64 random(4711);
    std::uniform_real_distribution<double> plausible(-120.0, 120.0);
    std::uniform_int_distribution<std::uint64_t> bits;
    std::uniform_int_distribution<int> quarters(-4000, 4000);
    QStringList mismatches;
    // Every value is checked, but only the first ten differences are recorded.
    auto check = [&mismatches](double value) {
        const QByteArray expected = printedByToolkit(value);
        const QByteArray actual = printed(value);
        if (actual != expected && mismatches.size() < 10)
            mismatches << QStringLiteral("%1: %2, toolkit %3")
                              .arg(value, 0, 'g', 17)
                              .arg(QString::fromLatin1(actual), QString::fromLatin1(expected));
    };
    for (int i = 0; i < 200000; ++i) {
        check(plausible(random));
        // The corrected values of float readings are the inputs the program itself prints.
        check(correctTemperature(float(plausible(random))));
        // Steps of 0.25 from -1000 to 1000 are exact in binary, so each value ending in .25 or .75
        // lies exactly halfway between two one-decimal results.
        check(quarters(random) / 4.0); // every exact tie in range
        // A random 64-bit pattern reinterpreted as a double reaches NaNs, infinities, subnormals
        // and extreme exponents.
        const std::uint64_t pattern = bits(random);
        double any;
        std::memcpy(&any, &pattern, sizeof any);
        check(any);
    }
    QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.join(QLatin1Char('\n'))));
}

QTEST_APPLESS_MAIN(TestNumberText)
#include "tst_numbertext.moc"
