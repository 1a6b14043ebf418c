// The rule for one log line: which lines are data lines, what becomes of
// their fields, and what is copied unchanged.

#include "linerule.h"
#include "reference.h"
#include "testsupport.h"

#include <QtTest>

using namespace quarnel;

class TestLineRule : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { testsupport::pinLocale(); }

    void adjustsLine_data();
    void adjustsLine();
    void memoKeepsReadingsApart();
    void copiesOtherEncodingsByteForByte_data();
    void copiesOtherEncodingsByteForByte();
};

void TestLineRule::adjustsLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected");

    const QString same = QStringLiteral("<same>"); // the line and a line feed

    // Data lines: corrected, one decimal, cut to three fields.
    QTest::newRow("three fields") << "2\t20\t55" << "2\t16.1\t55\n";
    QTest::newRow("begins with 1") << "1\t0\t5" << "1\t-2.9\t5\n";
    QTest::newRow("five fields cut to three") << "2015-10-27 10:00\t20.5\t55\t1013\tx"
                                              << "2015-10-27 10:00\t16.6\t55\n";
    QTest::newRow("empty third field") << "2\t20\t" << "2\t16.1\t\n";
    QTest::newRow("empty leading field kept") << "2\t-40\t\t7" << "2\t-53.6\t\n";
    QTest::newRow("white space around reading") << "2\t 25 \t9" << "2\t21.3\t9\n";
    QTest::newRow("exponent") << "2\t2e1\t9" << "2\t16.1\t9\n";
    QTest::newRow("Monitoring is not monitoring") << "2 Monitoring\t20\t5" << "2 Monitoring\t16.1\t5\n";
    QTest::newRow("non-ASCII third field") << "2\t20\t55\u00b0C" << "2\t16.1\t55\u00b0C\n";
    // Only the lower-case literal is passed through; other spellings are
    // numbers to the toolkit, and a NaN reading stays NaN.
    QTest::newRow("NaN is read") << "2\tNaN\t5\t7" << "2\tnan\t5\n";
    QTest::newRow("inf is read") << "2\tinf\t5" << "2\tnan\t5\n";

    // Copied unchanged.
    QTest::newRow("nan keeps all fields") << "2\tnan\t55\t1013\tx" << same;
    QTest::newRow("header") << "Date\tTemperature\tHumidity" << same;
    QTest::newRow("monitoring anywhere") << "2\t20\t5 monitoring" << same;
    QTest::newRow("monitoring first") << "1 monitoring started\t20\t5" << same;
    QTest::newRow("begins with space") << " 2\t20\t55" << same;
    QTest::newRow("begins with 3") << "3\t20\t55" << same;
    QTest::newRow("begins with letter") << "x2\t20\t55" << same;
    QTest::newRow("one space") << " " << " \n";
    QTest::newRow("empty") << "" << "";
    // A reading the toolkit cannot read is not replaced by an invented one.
    QTest::newRow("letters") << "2\tabc\t55" << same;
    QTest::newRow("empty reading") << "2\t\t55" << same;
    QTest::newRow("decimal comma") << "2\t20,5\t55" << same;
    QTest::newRow("beyond float range") << "2\t1e39\t55" << same;
    // Fewer than three fields: nothing to rewrite.
    QTest::newRow("two fields") << "2\t20" << same;
    QTest::newRow("one field") << "2015" << same;
    // U+FEFF inside a line is a character, not a byte-order mark, and U+0000
    // ends nothing.
    QTest::newRow("mark before the reading") << QString::fromUtf8("2\t\xef\xbb\xbf" "20.5\t55") << same;
    QTest::newRow("line of a mark") << QString(QChar(QChar::ByteOrderMark)) << same;
    QTest::newRow("NUL in a header") << QString::fromLatin1("header\0tail", 11) << same;
    QTest::newRow("NUL after the reading") << QString::fromLatin1("2\t9\0\t5", 7) << same;
}

void TestLineRule::adjustsLine()
{
    QFETCH(QString, line);
    QFETCH(QString, expected);
    if (expected == QLatin1String("<same>"))
        expected = line + QLatin1Char('\n');
    // The reference and the fast byte form write the same text, the latter
    // also the second time, when the memo gives the printed value.
    const QByteArray bytes = line.toUtf8();
    QCOMPARE(reference::adjustLine(bytes), expected.toUtf8());
    QByteArray out;
    appendAdjustedLine(bytes.constData(), bytes.constData() + bytes.size(), TextEncoding::utf8(), out);
    QCOMPARE(out, expected.toUtf8());
    ReadingMemo memo;
    for (int pass = 0; pass < 2; ++pass) {
        QByteArray memoOut(bytes.size() + kMaxLineGrowth, Qt::Uninitialized);
        char *const written = writeAdjustedLine(bytes.constData(), bytes.constData() + bytes.size(),
                                                TextEncoding::utf8(), memoOut.data(), &memo);
        memoOut.resize(int(written - memoOut.constData()));
        QCOMPARE(memoOut, expected.toUtf8());
    }
}

void TestLineRule::memoKeepsReadingsApart()
{
    // Readings alike in their first bytes, in length, or in the slot they
    // take, each keep their own value; long and non-ASCII ones are not kept.
    const QList<QByteArray> readings = {"20", "20.0", "20.", "2", "-20", "20.05", "020", "12345678",
                                        "123456789", "1e1", "10", " 20", "20 ", "\302\24020",
                                        "0.5", ".5", "1.", "nan", "x"};
    ReadingMemo memo;
    for (int round = 0; round < 3; ++round) {
        for (const QByteArray &reading : readings) {
            const QByteArray line = "2\t" + reading + "\t5";
            QByteArray out(line.size() + kMaxLineGrowth, Qt::Uninitialized);
            char *const written = writeAdjustedLine(line.constData(), line.constData() + line.size(),
                                                    TextEncoding::utf8(), out.data(), &memo);
            out.resize(int(written - out.constData()));
            QCOMPARE(out, reference::adjustLine(line));
        }
    }
    // More readings than the memo has places, many to a set: those pushed
    // out are read again, none takes another's value.
    QByteArray out(64, Qt::Uninitialized);
    for (int round = 0; round < 2; ++round) {
        for (int hundredths = -400000; hundredths < 400000; hundredths += 37) {
            const QByteArray line = "2\t" + QByteArray::number(hundredths / 100.0, 'f', 2) + "\t5";
            char *const written = writeAdjustedLine(line.constData(), line.constData() + line.size(),
                                                    TextEncoding::utf8(), out.data(), &memo);
            const QByteArray adjusted(out.constData(), int(written - out.constData()));
            if (adjusted != reference::adjustLine(line))
                QFAIL(line.constData());
        }
    }
}

void TestLineRule::copiesOtherEncodingsByteForByte_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("expected");

    // Windows-1252 degree signs and a Latin-1 e acute: not UTF-8, kept as they are.
    QTest::newRow("passthrough line") << QByteArray("Temp \xb0" "C\tcaf\xe9") << QByteArray("Temp \xb0" "C\tcaf\xe9\n");
    QTest::newRow("third field") << QByteArray("2\t20\t55\xb0") << QByteArray("2\t16.1\t55\xb0\n");
    QTest::newRow("leading field") << QByteArray("2\xe9\t20\t5") << QByteArray("2\xe9\t16.1\t5\n");
    QTest::newRow("nan line") << QByteArray("2\tnan\t5\t\xb0") << QByteArray("2\tnan\t5\t\xb0\n");
    QTest::newRow("unreadable reading") << QByteArray("2\t20\xb0\t5") << QByteArray("2\t20\xb0\t5\n");
    QTest::newRow("UTF-8 mark before the reading") << QByteArray("2\t\xef\xbb\xbf" "20.5\t55")
                                                   << QByteArray("2\t\xef\xbb\xbf" "20.5\t55\n");
    // A character cut short at the reading's end is no space to trim.
    QTest::newRow("lead byte ending the reading") << QByteArray("2\t5\xc2\t") << QByteArray("2\t5\xc2\t\n");
    QTest::newRow("cut three-byte space") << QByteArray("2\t5 \xe2\x80\t1") << QByteArray("2\t5 \xe2\x80\t1\n");
    QTest::newRow("whole no-break space") << QByteArray("2\t5\xc2\xa0\t1") << QByteArray("2\t1.7\t1\n");
}

void TestLineRule::copiesOtherEncodingsByteForByte()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, expected);
    QByteArray out("kept:");
    appendAdjustedLine(line.constData(), line.constData() + line.size(),
                       TextEncoding::system(), out);
    QCOMPARE(out, "kept:" + expected);
}

QTEST_APPLESS_MAIN(TestLineRule)
#include "tst_linerule.moc"
