// A block of lines adjusted at once, with each set of vector instructions
// this machine has, against the line rule applied to one line at a time.

#include "blockadjust.h"
#include "testsupport.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace quarnel;

Q_DECLARE_METATYPE(VectorInstructions)

namespace {

// The instruction sets this machine can run, named for the test rows.
QList<QPair<const char *, VectorInstructions>> runnableInstructions()
{
    QList<QPair<const char *, VectorInstructions>> sets{{"searching", VectorInstructions::None}};
    if (bestVectorInstructions() >= VectorInstructions::Sse2)
        sets.append({"SSE2", VectorInstructions::Sse2});
    if (bestVectorInstructions() >= VectorInstructions::Avx2)
        sets.append({"AVX2", VectorInstructions::Avx2});
    return sets;
}

// What the rule writes for the block, one line at a time: lines end at line
// feeds, and carriage returns are no part of their text. Counts the lines
// that leave their reading uncorrected into `tally`, where given.
QByteArray lineByLine(const QByteArray &block, LineTally *tally = nullptr)
{
    QByteArray expected;
    LineTally counted;
    for (QByteArray line : block.split('\n')) {
        line.replace('\r', QByteArray());
        if (appendAdjustedLine(line.constData(), line.constData() + line.size(), TextEncoding::utf8(), expected))
            counted.leftUncorrected();
        ++counted.lines;
    }
    if (tally)
        *tally = counted;
    return expected;
}

QByteArray adjusted(QByteArray block, VectorInstructions instructions, LineEnds ends = LineEnds::LineFeed,
                    LineTally *tally = nullptr)
{
    ReadingMemo memo;
    QByteArray out;
    const LineTally counted =
        adjustBlock(block.data(), block.data() + block.size(), TextEncoding::utf8(), memo, out, instructions, ends);
    if (tally)
        *tally = counted;
    return out;
}

QByteArray repeated(const QByteArray &line, int times)
{
    QByteArray lines;
    for (int i = 0; i < times; ++i)
        lines += line;
    return lines;
}

} // namespace

class TestBlockAdjust : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { testsupport::pinLocale(); }

    void sameAsLineByLine_data();
    void sameAsLineByLine();
    void sameAsLineByLineOnRandomBlocks();
};

void TestBlockAdjust::sameAsLineByLine_data()
{
    QTest::addColumn<VectorInstructions>("instructions");
    QTest::addColumn<QByteArray>("block");

    const QByteArray data = "2015-10-27 00:00:00\t18.2\t54.9\t1013.0\n";
    // A data line of `length` bytes before its line feed: the third field
    // takes up the rest.
    auto dataLineOf = [](int length) {
        QByteArray line = "2015-10-27 00:00:00\t20.5\t";
        return line + QByteArray(length - line.size(), '7') + '\n';
    };
    const QList<QPair<const char *, QByteArray>> blocks{
        {"data lines", repeated(data, 40)},
        {"last line without line feed", repeated(data, 3) + "2015-10-27 00:03:00\t-5.0\t1.0"},
        {"block shorter than the window", "2015-10-27\t20.5\t1\n"},
        {"lines of 62 to 66 bytes", dataLineOf(62) + dataLineOf(63) + dataLineOf(64) + dataLineOf(65)
                                        + dataLineOf(66) + repeated(data, 3)},
        {"line feed as the window's last byte", dataLineOf(63) + dataLineOf(63) + repeated(data, 2)},
        {"long lines", dataLineOf(300) + data + dataLineOf(1000) + repeated(data, 3)},
        {"Windows line breaks", repeated("2015-10-27 00:00:00\t18.2\t54.9\r\n", 5)},
        {"carriage returns inside lines", "2015-10-27 00:00:00\t2\r0.5\t54.9\n\r2015-10-27\t20.5\t1\r\r\n"
                                          "2015\r-10\t\r21.5\r\t\r3\r\n" + repeated(data, 3)},
        {"carriage returns alone", "\r\n\r\r\n" + repeated(data, 2) + "\r\r"},
        {"carriage return at the line feed of a long line", dataLineOf(70).replace('\n', "\r\n") + repeated(data, 2)},
        {"empty lines", "\n\n" + data + "\n\n" + repeated(data, 2) + "\n"},
        {"monitoring", "2015-10-27 00:00:00 monitoring on\t20.5\t1\n2015-10-27\t20.5\tmonitoring\n"
                       "2015-10-27 m\t20.5\t1\n" + repeated(data, 2)},
        {"other lines", "Halcyra HX-20 recorder\tPellomar 3.2.6\tserial 00417\nConditions log\tstation\n"
                        "Date Time\tTemperature\tHumidity\tPressure\n" + repeated(data, 2)},
        {"few and many tabs", "2015-10-27 00:00:00\n2015\t20.5\n2015\t20.5\t\n2015\t\t\t\t\n"
                              "2015\t20.5\t1\t2\t3\t4\t5\n\t\t\t\n" + repeated(data, 2)},
        {"readings of all kinds", "2015\tnan\t1\n2015\t1e3\t1\n2015\t 20.5\t1\n2015\t20.50\t1\n2015\t-0\t1\n"
                                  "2015\t123456789\t1\n2015\t3.4e38\t1\n2015\tx\t1\n" + repeated(data, 2)},
    };
    for (const auto &set : runnableInstructions()) {
        for (const auto &block : blocks)
            QTest::addRow("%s, %s", set.first, block.first) << set.second << block.second;
    }
}

void TestBlockAdjust::sameAsLineByLine()
{
    QFETCH(VectorInstructions, instructions);
    QFETCH(QByteArray, block);
    LineTally expected, counted;
    QCOMPARE(adjusted(block, instructions, LineEnds::LineFeed, &counted), lineByLine(block, &expected));
    QCOMPARE(counted.uncorrected, expected.uncorrected);
    QCOMPARE(counted.firstUncorrected, expected.firstUncorrected);
    // Windows' line endings are written with each line: the same bytes with
    // a carriage return before each line feed.
    QCOMPARE(adjusted(block, instructions, LineEnds::CarriageReturnLineFeed),
             lineByLine(block).replace("\n", "\r\n"));
}

// Blocks of the bytes that matter to the rule, thrown together: lines of
// every length and every mix of tabs, carriage returns and "monitoring".
// A new seed each time finds more over many runs; a failure names it, and
// QUARNEL_TEST_SEED gives it again.
void TestBlockAdjust::sameAsLineByLineOnRandomBlocks()
{
    bool given = false;
    const quint32 givenSeed = quint32(qEnvironmentVariable("QUARNEL_TEST_SEED").toUInt(&given));
    const quint32 seed = given ? givenSeed : QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    static const QByteArray pieces[] = {"\n", "\t", "\r", "\r\n", "1", "2", "0", "5", ".", "-", "e", "m",
                                        "monitoring", "nan", "20.5", "2015-10-27 00:00:00", "x"};
    for (int round = 0; round < 300; ++round) {
        QByteArray block;
        const int count = random.bounded(400);
        for (int i = 0; i < count; ++i)
            block += pieces[random.bounded(int(std::size(pieces)))];
        const QByteArray expected = lineByLine(block);
        for (const auto &set : runnableInstructions()) {
            if (adjusted(block, set.second) != expected)
                QFAIL(qPrintable(QStringLiteral("%1 differs on block %2 (again with QUARNEL_TEST_SEED=%3)")
                                     .arg(QLatin1String(set.first), QLatin1String(block.toHex()))
                                     .arg(seed)));
        }
    }
}

QTEST_APPLESS_MAIN(TestBlockAdjust)
#include "tst_blockadjust.moc"
