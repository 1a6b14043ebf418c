// The file-level run: every outcome, what is on disk afterwards, and that the
// input is never touched.

#include "runsupport.h"

#include <QtTest>

using namespace quarnel;
using namespace runsupport;
using testsupport::readBytes;
using testsupport::readCopy;
using testsupport::writeBytes;

class TestAdjustmentRun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void adjustedPath_data();
    void adjustedPath();
    void looksLikeAdjustedCopy_data();
    void looksLikeAdjustedCopy();
    void writesCopyOfFixture();
    void transformsFileBytes_data();
    void transformsFileBytes();
    void headerCheck_data();
    void headerCheck();
    void replacingExistingCopy_data();
    void replacingExistingCopy();
    void missingInput();
    void sendsEachLineToDebugChannel();
    void tracesLinesWrittenInPieces();
    void foldersInTheWay();
    void linesOfAnyLength_data();
    void linesOfAnyLength();
    void brokenTextOnEveryPath_data();
    void brokenTextOnEveryPath();
    void blocksStayInOrderRunAfterRun();
    void countsReadingsLeftUncorrected_data();
    void countsReadingsLeftUncorrected();
    void reportsProgress();
    void stopsWhenAsked_data();
    void stopsWhenAsked();
    void stopsBetweenLinesSentOneByOne();
    void preparedCopyTakesItsPlaceWhenPlaced_data();
    void preparedCopyTakesItsPlaceWhenPlaced();
    void noticesALogThatChangesWhileRead();
    void keepsAFileThatCameWhileTheLogWasRead_data();
    void keepsAFileThatCameWhileTheLogWasRead();

private:
    QString write(const QString &name, const QByteArray &bytes) { return m_dir->write(name, bytes); }
    std::unique_ptr<ScratchDir> m_dir;
};

void TestAdjustmentRun::initTestCase()
{
    testsupport::pinLocale();
    // Thousands of written lines would drown the test log.
    QLoggingCategory::setFilterRules(QStringLiteral("quarnel.lines.debug=false"));
}

void TestAdjustmentRun::init()
{
    m_dir.reset(new ScratchDir);
    QVERIFY(m_dir->isValid());
}

void TestAdjustmentRun::adjustedPath_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");

    QTest::newRow("log") << "/home/ana/quarnel.txt" << "/home/ana/quarnel_adjusted.txt";
    QTest::newRow("other extension") << "/data/quarnel.log" << "/data/quarnel_adjusted.log";
    QTest::newRow("four characters") << "/logs/data" << "/logs/_adjusteddata";
    QTest::newRow("five characters") << "/logs/datas" << "/logs/d_adjustedatas";
    // Never into the directory part, never the input's own path.
    QTest::newRow("three characters") << "/data/log" << "/data/_adjustedlog";
    QTest::newRow("one character") << "/a/b" << "/a/_adjustedb";
    QTest::newRow("bare short name") << "x" << "_adjustedx";
    QTest::newRow("bare four characters") << "abcd" << "_adjustedabcd";
}

void TestAdjustmentRun::adjustedPath()
{
    QFETCH(QString, input);
    QFETCH(QString, output);
    QCOMPARE(quarnel::adjustedPath(input), output);
    // Every copy is known for one; no log is taken for one.
    QVERIFY(quarnel::looksLikeAdjustedCopy(output));
    QVERIFY(!quarnel::looksLikeAdjustedCopy(input));
}

void TestAdjustmentRun::looksLikeAdjustedCopy_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("copy");

    QTest::newRow("another letter case") << "/d/A_ADJUSTED.TXT" << true;
    QTest::newRow("a copy of a copy") << "/d/a_adjusted_adjusted.txt" << true;
    QTest::newRow("the word first") << "/d/adjusted_a.txt" << false;
    QTest::newRow("the word in the folder") << "/d/x_adjusted.txt/quarnel.txt" << false;
    QTest::newRow("without the underscore") << "/d/readjusted.txt" << false;
}

void TestAdjustmentRun::looksLikeAdjustedCopy()
{
    QFETCH(QString, path);
    QFETCH(bool, copy);
    QCOMPARE(quarnel::looksLikeAdjustedCopy(path), copy);
}

void TestAdjustmentRun::writesCopyOfFixture()
{
    const QString input = m_dir->filePath(QStringLiteral("quarnel.txt"));
    QVERIFY(QFile::copy(testsupport::fixture("quarnel.txt"), input));
    const QByteArray before = readBytes(input);
    ScriptedAnswers answers;

    const RunOutcome outcome = adjustLog(input, answers);

    const QString output = m_dir->filePath(QStringLiteral("quarnel_adjusted.txt"));
    QCOMPARE(int(outcome.result), int(RunResult::Created));
    QCOMPARE(outcome.outputPath, output);
    QCOMPARE(statusText(outcome), QLatin1String("Created file ") + QDir::toNativeSeparators(output));
    QCOMPARE(readCopy(output), readBytes(testsupport::fixture("quarnel_expected.txt")));
    QCOMPARE(readBytes(input), before);
    QVERIFY(answers.asked.isEmpty());
    QCOMPARE(testsupport::entries(m_dir->path()),
             QStringList({QStringLiteral("quarnel.txt"), QStringLiteral("quarnel_adjusted.txt")}));
    // Its line 11 has an empty reading.
    QCOMPARE(uncorrectedText(outcome), QStringLiteral("1 reading was left uncorrected (at line 11)"));
}

void TestAdjustmentRun::transformsFileBytes_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output");

    const QByteArray head = "h\nConditions log\n";
    QTest::newRow("CRLF") << QByteArray("h\r\nConditions log\r\n2\t20\t5\r\n\r\n")
                          << QByteArray(head + "2\t16.1\t5\n");
    QTest::newRow("stray carriage return") << QByteArray(head + "a\rb\n") << QByteArray(head + "ab\n");
    QTest::newRow("no final line feed") << QByteArray(head + "2\t20\t5") << QByteArray(head + "2\t16.1\t5\n");
    QTest::newRow("empty lines dropped") << QByteArray("h\nConditions log\n\n\nx\n\n")
                                         << QByteArray("h\nConditions log\nx\n");
    QTest::newRow("UTF-8 mark dropped") << QByteArray("\xef\xbb\xbfh\nConditions log\n2\t20\t5\xc2\xb0\n")
                                        << QByteArray(head + "2\t16.1\t5\xc2\xb0\n");
    QTest::newRow("Windows-1252 kept") << QByteArray("Halcyra \xb0" "C\nConditions log \x80\n2\t20\t5\xb0\n3\t\xe9\n")
                                       << QByteArray("Halcyra \xb0" "C\nConditions log \x80\n2\t16.1\t5\xb0\n3\t\xe9\n");
    QTest::newRow("invalid UTF-8 after mark kept") << QByteArray("\xef\xbb\xbfh\nConditions log\n\xff\xfe x\n")
                                                   << QByteArray(head + "\xff\xfe x\n");

    QByteArray longInput = head, longOutput = head;
    for (int i = 0; i < 20000; ++i) {
        longInput += "2015-10-27 10:00\t20\t55\t1013\r\n";
        longOutput += "2015-10-27 10:00\t16.1\t55\n";
    }
    longInput += QByteArray(300000, 'x') + "\n2\t25\t1";
    longOutput += QByteArray(300000, 'x') + "\n2\t21.3\t1\n";
    QTest::newRow("lines across read chunks") << longInput << longOutput;

    // UTF-16 and UTF-32 logs are decoded and written in the system encoding (UTF-8 here).
    const QString text = QStringLiteral("h\r\nConditions log\r\n2\t20\t5\u00b0\r\n");
    const QByteArray utf8 = head + "2\t16.1\t5\xc2\xb0\n";
    QTest::newRow("UTF-16LE") << testsupport::wideText(text, 2, true) << utf8;
    QTest::newRow("UTF-16BE") << testsupport::wideText(text, 2, false) << utf8;
    QTest::newRow("UTF-32LE") << testsupport::wideText(text, 4, true) << utf8;
    QTest::newRow("UTF-32BE") << testsupport::wideText(text, 4, false) << utf8;
    // A U+FEFF after the start is a character: the reading is not a number.
    // A lone high surrogate at the very end, as the toolkit's stream writes
    // one in the system's encoding.
    const QByteArray lone = (QString(QChar(0xd800)) + QLatin1Char('\n')).toLocal8Bit().chopped(1);
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    QCOMPARE(lone, QByteArray("?"));
#endif
    QTest::newRow("UTF-16 lone surrogate at the end of a line")
        << testsupport::wideText(QStringLiteral("h\nConditions log\n2\t20\t5") + QChar(0xd800), 2, true)
        << QByteArray(head + "2\t16.1\t5" + lone + "\n");
    QTest::newRow("UTF-16 lone surrogate as the last line")
        << testsupport::wideText(QStringLiteral("h\nConditions log\n2\t20\t5\n") + QChar(0xd800), 2, true)
        << QByteArray(head + "2\t16.1\t5\n" + lone + "\n");
    QTest::newRow("UTF-16 surrogate pair cut by a carriage return")
        << testsupport::wideText(QStringLiteral("h\nConditions log\n2\t20\t") + QChar(0xd83d) + QLatin1Char('\r')
                                     + QChar(0xde00) + QLatin1Char('\n'), 2, true)
        << QByteArray(head + "2\t16.1\t\xf0\x9f\x98\x80\n");
    QTest::newRow("UTF-16 mark before a reading")
        << testsupport::wideText(QString::fromUtf8("h\nConditions log\n2\t\xef\xbb\xbf" "20.5\t5\n"), 2, true)
        << QByteArray(head + "2\t\xef\xbb\xbf" "20.5\t5\n");
}

void TestAdjustmentRun::transformsFileBytes()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);
    const QString path = write(QStringLiteral("quarnel.txt"), input);
    ScriptedAnswers answers;

    const RunOutcome outcome = adjustLog(path, answers);

    QCOMPARE(int(outcome.result), int(RunResult::Created));
    QCOMPARE(readCopy(outcome.outputPath), output);
    QCOMPARE(readBytes(path), input);
    QVERIFY(answers.asked.isEmpty());
}

void TestAdjustmentRun::headerCheck_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("proceed");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QByteArray>("output"); // "-" for no copy

    const QByteArray foreign = "Conditions log\nsomething else\n2\t20\t5\n";
    QTest::newRow("header on line 2") << kLog << false << false << kAdjusted;
    QTest::newRow("header on line 1 only, proceed") << foreign << true << true
                                                    << QByteArray("Conditions log\nsomething else\n2\t16.1\t5\n");
    QTest::newRow("header on line 1 only, decline") << foreign << false << true << QByteArray("-");
    QTest::newRow("lower case, decline") << QByteArray("h\nconditions log\n") << false << true << QByteArray("-");
    QTest::newRow("one line, proceed") << QByteArray("2\t20\t5") << true << true << QByteArray("2\t16.1\t5\n");
    QTest::newRow("one line, decline") << QByteArray("2\t20\t5\n") << false << true << QByteArray("-");
    QTest::newRow("empty line 2, decline") << QByteArray("h\n\nConditions log\n") << false << true << QByteArray("-");
    // An empty log (a copy cut short, a stick pulled out too soon) has no
    // second line either; nor do carriage returns after the last line feed.
    QTest::newRow("empty file, proceed") << QByteArray() << true << true << QByteArray();
    QTest::newRow("empty file, decline") << QByteArray() << false << true << QByteArray("-");
    QTest::newRow("only carriage returns, decline") << QByteArray("\r\r") << false << true << QByteArray("-");
}

void TestAdjustmentRun::headerCheck()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, proceed);
    QFETCH(bool, asked);
    QFETCH(QByteArray, output);
    const QString path = write(QStringLiteral("quarnel.txt"), input);
    ScriptedAnswers answers;
    answers.proceed = proceed;

    const RunOutcome outcome = adjustLog(path, answers);

    QCOMPARE(answers.asked, asked ? QStringList(QLatin1String("proceed ") + path) : QStringList());
    if (output == "-") {
        QCOMPARE(int(outcome.result), int(RunResult::AbortedAtHeader));
        QCOMPARE(statusText(outcome), QStringLiteral("File adjustment aborted"));
        QCOMPARE(testsupport::entries(m_dir->path()), QStringList(QStringLiteral("quarnel.txt")));
    } else {
        QCOMPARE(int(outcome.result), int(RunResult::Created));
        QCOMPARE(readCopy(outcome.outputPath), output);
    }
    QCOMPARE(readBytes(path), input);
}

void TestAdjustmentRun::replacingExistingCopy_data()
{
    QTest::addColumn<bool>("replace");
    QTest::addColumn<bool>("proceed");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("copy");

    QTest::newRow("replace") << true << true << int(RunResult::Created) << kAdjusted;
    QTest::newRow("decline") << false << true << int(RunResult::OverwriteDeclined) << QByteArray("earlier");
    // Aborting after agreeing to replace still keeps the earlier copy.
    QTest::newRow("replace, then abort") << true << false << int(RunResult::AbortedAtHeader)
                                         << QByteArray("earlier");
}

void TestAdjustmentRun::replacingExistingCopy()
{
    QFETCH(bool, replace);
    QFETCH(bool, proceed);
    QFETCH(int, result);
    QFETCH(QByteArray, copy);
    const QByteArray input = proceed ? kLog : QByteArray("h\nno header\n");
    const QString path = write(QStringLiteral("quarnel.txt"), input);
    const QString output = write(QStringLiteral("quarnel_adjusted.txt"), "earlier");
    ScriptedAnswers answers;
    answers.replace = replace;
    answers.proceed = proceed;

    const RunOutcome outcome = adjustLog(path, answers);

    QCOMPARE(int(outcome.result), result);
    QCOMPARE(answers.asked.value(0), QLatin1String("replace ") + output);
    QCOMPARE(readCopy(output), copy);
    QCOMPARE(readBytes(path), input);
    QCOMPARE(testsupport::entries(m_dir->path()).size(), 2); // no temporary file left
    if (!replace)
        QCOMPARE(statusText(outcome), QString());
}



void TestAdjustmentRun::missingInput()
{
    ScriptedAnswers answers;
    const RunOutcome outcome = adjustLog(m_dir->filePath(QStringLiteral("absent.txt")), answers);
    QCOMPARE(int(outcome.result), int(RunResult::InputUnopenable));
    QCOMPARE(statusText(outcome), QStringLiteral("Cannot open file"));
    QVERIFY(testsupport::entries(m_dir->path()).isEmpty());
}




namespace {
QStringList g_messages;
void collectMessage(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    if (qstrcmp(context.category, "quarnel.lines") == 0)
        g_messages << message;
}

// Runs over the log with its lines sent to the debug channel, and collects
// them in g_messages.
RunOutcome adjustTracingLines(const QString &path, RunDelegate &answers,
                              const RunLimits &limits = RunLimits())
{
    g_messages.clear();
    QLoggingCategory::setFilterRules(QStringLiteral("quarnel.lines.debug=true"));
    const QtMessageHandler previous = qInstallMessageHandler(collectMessage);
    const RunOutcome outcome = adjustLog(path, answers, limits);
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QStringLiteral("quarnel.lines.debug=false"));
    return outcome;
}
} // namespace

void TestAdjustmentRun::sendsEachLineToDebugChannel()
{
    const QString path = write(QStringLiteral("quarnel.txt"), "h\nConditions log\n\n2\t20\t5\t6\n");
    ScriptedAnswers answers;
    const RunOutcome outcome = adjustTracingLines(path, answers);

    QCOMPARE(int(outcome.result), int(RunResult::Created));
    // One message a line read, the end of the input included, as qDebug quotes strings.
    const QStringList expected = {QStringLiteral("\"h\\n\""), QStringLiteral("\"Conditions log\\n\""),
                                  QStringLiteral("\"\""), QStringLiteral("\"2\\t16.1\\t5\\n\""),
                                  QStringLiteral("\"\"")};
    QCOMPARE(g_messages, expected);
}

void TestAdjustmentRun::linesOfAnyLength_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("plain"); // the same log, ASCII-compatible and unmarked
    QTest::addColumn<bool>("foreign");     // fails the header check

    const QByteArray head = "h\nConditions log\n";
    const QByteArray many(200000, 'x');
    auto row = [](const char *name, const QByteArray &input) {
        QTest::newRow(name) << input << input << false;
    };
    QTest::newRow("no line feed at all") << QByteArray(300000, '\0') << QByteArray(300000, '\0') << true;
    QTest::newRow("long foreign second line") << "h\n" + many + "Conditions lo\n" << "h\n" + many + "Conditions lo\n" << true;
    row("long third field", head + "2015-10-27 10:00\t20\t" + many + "\t1013\tx\n2\t20\t5\n");
    row("long leading field", head + "2" + many + "\t20\t55\t7\n");
    row("long fields after the third", head + "2\t-5\t55\t" + many + "\n");
    row("monitoring at the very end", head + "1" + many + "\t20\t55monitoring\n");
    row("monitoring split by carriage returns", head + "1\t20\t5" + many + "monit\r\roring\n");
    row("long header line", "h\n" + many + "Conditions log\n2\t20\t5\n");
    row("long nan line", head + "2\tnan\t5\t" + many + "\n");
    row("long reading", head + "2\t" + QByteArray(100000, ' ') + "20.5 \t5\t6\n");
    row("long unreadable reading", head + "2\t20.5" + many + "\t5\n");
    row("long line without final line feed", head + "2\t20\t" + many);
    row("carriage returns throughout", head + QByteArray("2\r\t2\r0\t5\r").repeated(30000) + "\n");
    row("carriage returns before a data line", head + QByteArray(100000, '\r') + "2\t20\t5\n");
    row("empty lines between long lines", head + many + "\n\n\n" + many + "\n");
    row("long empty line", head + QByteArray(100000, '\r') + "\n2\t20\t5\n");
    // No line at all, so no second line: the header question is asked.
    QTest::newRow("carriage returns to the end") << QByteArray(100000, '\r') << QByteArray(100000, '\r') << true;
    // Blocks on two threads: thousands of different lines, each block ending
    // in the middle of some line, a long line between them, and a last line
    // without its line feed.
    QByteArray blocks = head;
    for (int i = 0; i < 6000; ++i) {
        blocks += QByteArray("2015-10-27 10:00\t") + QByteArray::number(-40.0 + i * 0.0173, 'f', 3)
                  + (i % 7 ? "\t55\t1013\n" : "\t55\r\n");
        if (i % 1000 == 999)
            blocks += (i == 2999 ? "1\t20\t" + many : QByteArray("monitoring")) + "\n\n";
    }
    row("many lines over many blocks", blocks + "2\t20\t5");
    const QByteArray marked = head + "2\t20\t" + many + "\t7\n";
    QTest::newRow("UTF-8 mark") << "\xef\xbb\xbf" + marked << marked << false;
    QTest::newRow("UTF-16, read once") << testsupport::wideText(QString::fromLatin1(marked), 2, true)
                                       << marked << false;
    // The buffer grows for the data line and shrinks again after it.
    const QByteArray grownAndShrunk = marked + many + "\n2\t20\t5\n";
    QTest::newRow("UTF-16, long lines of both kinds")
        << testsupport::wideText(QString::fromLatin1(grownAndShrunk), 2, true) << grownAndShrunk << false;
}

// Limits that take a log down every path a run has: tiny buffers reach the
// paths of the largest lines with small files, and each goes line by line
// and in blocks on two threads.
static QList<RunLimits> limitsOfEveryPath()
{
    QList<RunLimits> all;
    for (const qint64 lineBuffer : {qint64(8), qint64(4096), RunLimits().lineBuffer}) {
        for (const bool parallel : {false, true}) {
            RunLimits limits;
            limits.lineBuffer = lineBuffer;
            limits.parallel = parallel;
            all.append(limits);
        }
    }
    return all;
}

void TestAdjustmentRun::linesOfAnyLength()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, plain);
    QFETCH(bool, foreign);
    const QString path = write(QStringLiteral("quarnel.txt"), input);
    const QByteArray expected = referenceCopy(plain);

    for (const RunLimits &limits : limitsOfEveryPath()) {
        ScriptedAnswers answers;
        const RunOutcome outcome = adjustLog(path, answers, limits);

        QCOMPARE(int(outcome.result), int(RunResult::Created));
        QCOMPARE(answers.asked, foreign ? QStringList(QLatin1String("proceed ") + path) : QStringList());
        const QByteArray copy = readCopy(outcome.outputPath);
        if (copy != expected) {
            const qint64 at = std::mismatch(copy.begin(), copy.end(), expected.begin(), expected.end()).first - copy.begin();
            QFAIL(qPrintable(QStringLiteral("buffer %1, parallel %5: the copy differs at byte %2 of %3 (%4 expected)")
                                 .arg(limits.lineBuffer).arg(at).arg(copy.size()).arg(expected.size()).arg(limits.parallel)));
        }
        QCOMPARE(readBytes(path), input);
        QVERIFY(QFile::remove(outcome.outputPath));
    }
}

// A reading is decoded as a text stream decodes the log: a character cut
// short, or cut by a carriage return, makes it no number, on every path a
// line can take (whole, in pieces, in blocks).
void TestAdjustmentRun::brokenTextOnEveryPath_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output");

    const QByteArray head = "h\nConditions log\n";
    const QByteArray spaces(40, ' '); // longer than the smallest buffer
    auto row = [&](const char *name, const QByteArray &line, const QByteArray &expected) {
        QTest::newRow(name) << QByteArray(head + line + "2\t20\t5\n")
                            << QByteArray(head + expected + "2\t16.1\t5\n");
    };
    row("lead byte at the end of the reading", "2\t5\xc2\t\n", "2\t5\xc2\t\n");
    row("three-byte character cut short", "2\t5 \xe2\x82\t1\n", "2\t5 \xe2\x82\t1\n");
    row("lead byte after the digits", "2\t30\xc2\t5\n", "2\t30\xc2\t5\n");
    row("lead byte in a long reading", "2\t" + spaces + "5\xc2\t1\n", "2\t" + spaces + "5\xc2\t1\n");
    row("carriage return inside a character", "2\t\xc2\r\xa0" "5\t1\n", "2\t\xc2\xa0" "5\t1\n");
    row("carriage return inside a character, CR LF", "2\t\xc2\r\xa0" "5\t1\r\n", "2\t\xc2\xa0" "5\t1\n");
    row("carriage returns inside a character in a long reading",
        "2\t" + spaces + "\xe2\x80\r\r\x83" "5\t1\n", "2\t" + spaces + "\xe2\x80\x83" "5\t1\n");
    // After a whole character a carriage return cuts nothing: a no-break
    // space and 5 read as 5.
    row("carriage return after a whole character", "2\t\xc2\xa0\r5\t1\n", "2\t1.7\t1\n");
    row("carriage return inside a character of another field", "2\t5\t\xc2\r\xa0\n", "2\t1.7\t\xc2\xa0\n");
}

void TestAdjustmentRun::brokenTextOnEveryPath()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);
    // Thousands of lines around it, so that blocks carry it too.
    QByteArray many;
    for (int i = 0; i < 3000; ++i)
        many += "2015-10-27 10:00\t" + QByteArray::number(i % 50) + "\t55\n";
    const QByteArray manyAdjusted = referenceCopy(many);
    const QString path = write(QStringLiteral("quarnel.txt"), input + many + input.mid(17));
    for (const RunLimits &limits : limitsOfEveryPath()) {
        ScriptedAnswers answers;
        const RunOutcome outcome = adjustLog(path, answers, limits);
        QCOMPARE(int(outcome.result), int(RunResult::Created));
        QCOMPARE(readCopy(outcome.outputPath), output + manyAdjusted + output.mid(17));
    }
}

// On two threads the blocks are adjusted side by side and written in the
// log's order, each block's memory left alone until it is done with: every
// run, however the threads happen to be scheduled.
void TestAdjustmentRun::blocksStayInOrderRunAfterRun()
{
    QByteArray log = "h\nConditions log\n";
    for (int i = 0; i < 20000; ++i)
        log += "2015-10-27 10:00\t" + QByteArray::number(i % 997 - 400) + '.' + QByteArray::number(i % 10)
               + "\t" + QByteArray::number(i) + "\n";
    const QString path = write(QStringLiteral("quarnel.txt"), log);
    const QByteArray expected = referenceCopy(log);
    RunLimits limits;
    limits.lineBuffer = 4096; // some 140 blocks
    for (int run = 0; run < 20; ++run) {
        ScriptedAnswers answers;
        const RunOutcome outcome = adjustLog(path, answers, limits);
        QCOMPARE(int(outcome.result), int(RunResult::Created));
        if (readCopy(outcome.outputPath) != expected)
            QFAIL(qPrintable(QStringLiteral("run %1 wrote a different copy").arg(run)));
    }
}

void TestAdjustmentRun::tracesLinesWrittenInPieces()
{
    // Lines longer than the buffer go to the debug channel too, in full up
    // to 64 KiB and cut after that.
    const QByteArray tail(100, 'x');
    const QByteArray huge(70000, 'y');
    const QString path = write(QStringLiteral("quarnel.txt"),
                               "h\nConditions log\n2\t20\t" + tail + "\n#" + huge + "\n");
    ScriptedAnswers answers;
    RunLimits limits;
    limits.lineBuffer = 16;
    const RunOutcome outcome = adjustTracingLines(path, answers, limits);

    QCOMPARE(int(outcome.result), int(RunResult::Created));
    QCOMPARE(g_messages.size(), 5);
    QCOMPARE(g_messages.at(2), QStringLiteral("\"2\\t16.1\\t%1\\n\"").arg(QString::fromLatin1(tail)));
    QCOMPARE(g_messages.at(3), QStringLiteral("\"#%1...\"").arg(QString(65535, QLatin1Char('y'))));
    QCOMPARE(g_messages.at(4), QStringLiteral("\"\""));
}

void TestAdjustmentRun::foldersInTheWay()
{
    // A folder where the log should be cannot be read ...
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("log.txt")));
    ScriptedAnswers answers;
    RunOutcome outcome = adjustLog(m_dir->filePath(QStringLiteral("log.txt")), answers);
    QCOMPARE(int(outcome.result), int(RunResult::InputUnopenable));
    QCOMPARE(statusText(outcome), QStringLiteral("Cannot open file"));

    // ... and one where the copy should go is not replaced, after asking.
    const QString path = write(QStringLiteral("quarnel.txt"), kLog);
    const QString output = m_dir->filePath(QStringLiteral("quarnel_adjusted.txt"));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("quarnel_adjusted.txt")));
    outcome = adjustLog(path, answers);
    QCOMPARE(answers.asked, QStringList(QLatin1String("replace ") + output));
    QCOMPARE(int(outcome.result), int(RunResult::OutputUnopenable));
    QCOMPARE(statusText(outcome), QStringLiteral("Cannot open output file"));
    QCOMPARE(outcome.reason, QStringLiteral("a folder of that name is in the way"));
    QVERIFY(QFileInfo(output).isDir());
    QCOMPARE(readBytes(path), kLog);
}

// Every data line whose reading is left as it was is counted, and the first
// is named by its line number as an editor counts lines, on every path a
// line can take.
void TestAdjustmentRun::countsReadingsLeftUncorrected_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("firstLine");

    const QByteArray head = "h\nConditions log\n";
    QTest::newRow("all corrected, nan kept on purpose") << head + "2\t20\t5\n2\tnan\t5\t6\n" << 0 << 0;
    QTest::newRow("decimal comma") << head + "2\t20\t5\n2\t20,5\t5\n" << 1 << 4;
    QTest::newRow("empty reading") << head + "2\t\t5\n" << 1 << 3;
    QTest::newRow("letters") << head + "2\twarm\t5\n1\tNAN?\t5\n" << 2 << 3;
    QTest::newRow("too few fields") << head + "2\t20\n2015-10-27 10:00\n" << 2 << 3;
    QTest::newRow("not data lines") << head + "x\t20,5\t5\n2\t20,5 monitoring\t5\n\t20,5\t5\n" << 0 << 0;
    // Empty lines count as editors count them; CR LF is one line break.
    QTest::newRow("after empty lines") << QByteArray("h\r\nConditions log\r\n\r\n\n2\t20\t5\r\n2\t1e\t5\r\n") << 1 << 6;
    QTest::newRow("last line without its line feed") << head + "2\t20\t5\n2\tx\t5" << 1 << 4;
    QTest::newRow("reading too long to read") << head + "2\t" + QByteArray(2 << 20, '1') + "\t5\n" << 1 << 3;
    QTest::newRow("long line left uncorrected") << head + "2\t20,5\t" + QByteArray(100000, 'x') + "\n" << 1 << 3;
    QTest::newRow("UTF-16") << testsupport::wideText(QStringLiteral("h\nConditions log\n2\t20\t5\n2\t\t5\n"), 2, true)
                            << 1 << 4;
    // Thousands of lines over many blocks, the first left uncorrected in a
    // block of its own.
    QByteArray blocks = head;
    for (int i = 0; i < 6000; ++i)
        blocks += i == 4000 || i == 5500 ? QByteArray("2015-10-27 10:00\t20,5\t55\n")
                                         : "2015-10-27 10:00\t" + QByteArray::number(i % 500 / 10.0) + "\t55\r\n";
    QTest::newRow("over many blocks") << blocks << 2 << 4003;
}

void TestAdjustmentRun::countsReadingsLeftUncorrected()
{
    QFETCH(QByteArray, input);
    QFETCH(int, count);
    QFETCH(int, firstLine);
    const QString path = write(QStringLiteral("quarnel.txt"), input);

    for (const RunLimits &limits : limitsOfEveryPath()) {
        ScriptedAnswers answers;
        const RunOutcome outcome = adjustLog(path, answers, limits);
        QCOMPARE(int(outcome.result), int(RunResult::Created));
        QCOMPARE(outcome.uncorrectedReadings, qint64(count));
        if (count > 0)
            QCOMPARE(outcome.firstUncorrectedLine, qint64(firstLine));
        QCOMPARE(uncorrectedText(outcome).isEmpty(), count == 0);
        QVERIFY(QFile::remove(outcome.outputPath));
    }
}

namespace {

// Notes the run's progress, and stops it where told.
class WatchingAnswers : public ScriptedAnswers
{
public:
    QList<qint64> read;
    qint64 total = -2;
    int stopAfterProgress = -1; // stops once progress has been told this often
    std::function<void(qint64)> onProgress;

    void progressed(qint64 bytesRead, qint64 totalBytes) override
    {
        read << bytesRead;
        total = totalBytes;
        if (onProgress)
            onProgress(bytesRead);
    }
    bool stopRequested() override { return stopAfterProgress >= 0 && read.size() >= stopAfterProgress; }
};

QByteArray manyLines(int count)
{
    QByteArray log = "h\nConditions log\n";
    for (int i = 0; i < count; ++i)
        log += "2015-10-27 10:00\t" + QByteArray::number(i % 700 / 10.0 - 20) + "\t55\t1013\n";
    return log;
}

} // namespace

// How far the run has come is told as it reads, up to the whole log.
void TestAdjustmentRun::reportsProgress()
{
    const QByteArray log = manyLines(30000);
    const QString path = write(QStringLiteral("quarnel.txt"), log);
    for (const RunLimits &limits : limitsOfEveryPath()) {
        if (limits.lineBuffer < 4096)
            continue; // a read every eight bytes says nothing more
        WatchingAnswers answers;
        const RunOutcome outcome = adjustLog(path, answers, limits);
        QCOMPARE(int(outcome.result), int(RunResult::Created));
        QCOMPARE(answers.total, qint64(log.size()));
        QVERIFY(answers.read.size() >= 2);
        QVERIFY(std::is_sorted(answers.read.begin(), answers.read.end()));
        QCOMPARE(answers.read.last(), qint64(log.size()));
        QVERIFY(QFile::remove(outcome.outputPath));
    }
}

// A run told to stop, wherever it is, ends as Cancelled and leaves no copy
// and no temporary file; an earlier copy stays as it was.
void TestAdjustmentRun::stopsWhenAsked_data()
{
    QTest::addColumn<int>("stopAfterProgress");
    QTest::addColumn<bool>("parallel");

    QTest::newRow("at once") << 0 << true;
    QTest::newRow("in the middle, one thread") << 20 << false;
    QTest::newRow("in the middle, two threads") << 20 << true;
}

void TestAdjustmentRun::stopsWhenAsked()
{
    QFETCH(int, stopAfterProgress);
    QFETCH(bool, parallel);
    const QString path = write(QStringLiteral("quarnel.txt"), manyLines(30000));
    const QString output = write(QStringLiteral("quarnel_adjusted.txt"), "earlier");
    WatchingAnswers answers;
    answers.stopAfterProgress = stopAfterProgress;
    RunLimits limits;
    limits.lineBuffer = 4096; // some 280 reads
    limits.parallel = parallel;

    const RunOutcome outcome = adjustLog(path, answers, limits);

    QCOMPARE(int(outcome.result), int(RunResult::Cancelled));
    QCOMPARE(statusText(outcome), QString());
    QVERIFY(answers.read.size() <= stopAfterProgress + 1); // not one read more than needed
    QCOMPARE(readBytes(output), QByteArray("earlier"));
    QCOMPARE(testsupport::entries(m_dir->path()),
             QStringList({QStringLiteral("quarnel.txt"), QStringLiteral("quarnel_adjusted.txt")}));
}

// Lines sent one by one to the debug channel may take long between two
// reads of the log: the run looks for a stop between lines as well.
void TestAdjustmentRun::stopsBetweenLinesSentOneByOne()
{
    const QString path = write(QStringLiteral("quarnel.txt"), manyLines(30000)); // one read
    StoppingAnswers answers(2);
    const RunOutcome outcome = adjustTracingLines(path, answers);

    QCOMPARE(int(outcome.result), int(RunResult::Cancelled));
    QVERIFY2(g_messages.size() < 5000, qPrintable(QString::number(g_messages.size())));
    QCOMPARE(testsupport::entries(m_dir->path()), QStringList(QStringLiteral("quarnel.txt")));
}

// A prepared copy is complete, but the earlier copy stays as it was until
// it is placed; dropped, it leaves nothing behind. A file that comes to
// stand at the copy's place meanwhile, or takes the earlier copy's place,
// was never agreed to be replaced: it stays, and the copy is dropped.
void TestAdjustmentRun::preparedCopyTakesItsPlaceWhenPlaced_data()
{
    QTest::addColumn<QByteArray>("before");    // at the copy's place as it is prepared; null: nothing
    QTest::addColumn<QByteArray>("meanwhile"); // put there before it is placed; null: nothing
    QTest::addColumn<bool>("placed");
    QTest::addColumn<int>("result"); // of placing it
    const QByteArray none;
    const int created = int(RunResult::Created), appeared = int(RunResult::CopyAppeared);
    QTest::newRow("placed over an earlier copy") << QByteArray("earlier") << none << true << created;
    QTest::newRow("dropped, the earlier copy kept") << QByteArray("earlier") << none << false << created;
    QTest::newRow("placed where there was none") << none << none << true << created;
    QTest::newRow("dropped where there was none") << none << none << false << created;
    QTest::newRow("a file come meanwhile kept") << none << QByteArray("meanwhile") << true << appeared;
    QTest::newRow("a file swapped in meanwhile kept") << QByteArray("earlier") << QByteArray("swapped") << true
                                                      << appeared;
}

void TestAdjustmentRun::preparedCopyTakesItsPlaceWhenPlaced()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, meanwhile);
    QFETCH(bool, placed);
    QFETCH(int, result);
    const QByteArray log = manyLines(3000);
    const QString path = write(QStringLiteral("quarnel.txt"), log);
    const QString output = m_dir->filePath(QStringLiteral("quarnel_adjusted.txt"));
    if (!before.isNull())
        write(QStringLiteral("quarnel_adjusted.txt"), before);
    ScriptedAnswers answers;
    std::unique_ptr<PreparedCopy> prepared;

    const RunOutcome made = prepareCopy(path, answers, &prepared);

    QCOMPARE(int(made.result), int(RunResult::Created));
    QVERIFY(prepared);
    QCOMPARE(QFileInfo::exists(output), !before.isNull());
    if (!before.isNull())
        QCOMPARE(readBytes(output), before);
    if (!meanwhile.isNull()) {
        // Another file, not the earlier copy written over.
        QFile::remove(output);
        write(QStringLiteral("quarnel_adjusted.txt"), meanwhile);
    }
    const QByteArray standing = meanwhile.isNull() ? before : meanwhile;
    QStringList entries = {QStringLiteral("quarnel.txt")};
    if (placed) {
        QCOMPARE(makeDurable(*prepared), QString());
        const RunOutcome outcome = placeCopy(std::move(prepared));
        QCOMPARE(int(outcome.result), result);
        QCOMPARE(readCopy(output), result == int(RunResult::Created) ? referenceCopy(log) : standing);
        if (result == int(RunResult::CopyAppeared))
            QCOMPARE(statusText(outcome), QDir::toNativeSeparators(output)
                                              + QStringLiteral(" appeared while the copy was made; it was left as it is"));
        entries << QStringLiteral("quarnel_adjusted.txt");
    } else {
        prepared.reset();
        if (!standing.isNull()) {
            QCOMPARE(readBytes(output), standing);
            entries << QStringLiteral("quarnel_adjusted.txt");
        }
    }
    QCOMPARE(testsupport::entries(m_dir->path()), entries);
}

// What the user did not agree to replace, because it was not there when
// asked, is left as it is however it came: notes saved under the copy's
// name while the log is read, or a file put in the earlier copy's place.
void TestAdjustmentRun::keepsAFileThatCameWhileTheLogWasRead_data()
{
    QTest::addColumn<bool>("earlier"); // a copy there, which the user agrees to replace
    QTest::newRow("where nothing stood") << false;
    QTest::newRow("in the earlier copy's place") << true;
}

void TestAdjustmentRun::keepsAFileThatCameWhileTheLogWasRead()
{
    QFETCH(bool, earlier);
    const QString path = write(QStringLiteral("quarnel.txt"), manyLines(30000));
    const QString output = m_dir->filePath(QStringLiteral("quarnel_adjusted.txt"));
    if (earlier)
        write(QStringLiteral("quarnel_adjusted.txt"), "earlier");
    WatchingAnswers answers;
    answers.onProgress = [&](qint64) {
        if (answers.read.size() == 1) {
            QFile::remove(output);
            write(QStringLiteral("quarnel_adjusted.txt"), "notes");
        }
    };
    RunLimits limits;
    limits.lineBuffer = 4096; // read in many pieces

    const RunOutcome outcome = adjustLog(path, answers, limits);

    QCOMPARE(int(outcome.result), int(RunResult::CopyAppeared));
    QCOMPARE(readBytes(output), QByteArray("notes"));
    QCOMPARE(testsupport::entries(m_dir->path()),
             QStringList({QStringLiteral("quarnel.txt"), QStringLiteral("quarnel_adjusted.txt")}));
}

// A line read twice (once to decide, once to copy) that differs the second
// time: the log is being changed, and no copy is made of it.
void TestAdjustmentRun::noticesALogThatChangesWhileRead()
{
    const QByteArray log = "h\nConditions log\n2\t20\t" + QByteArray(5000, 'x') + "\n2\t20\t5\n";
    const QString path = write(QStringLiteral("quarnel.txt"), log);
    WatchingAnswers answers;
    qint64 furthest = 0;
    bool changed = false;
    // Once the reading goes back for the second time round, the log shrinks.
    answers.onProgress = [&](qint64 at) {
        if (at < furthest && !changed) {
            changed = true;
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.resize(log.size() - 3000));
        }
        furthest = std::max(furthest, at);
    };
    RunLimits limits;
    limits.lineBuffer = 256;

    const RunOutcome outcome = adjustLog(path, answers, limits);

    QVERIFY(changed);
    QCOMPARE(int(outcome.result), int(RunResult::ReadFailed));
    QCOMPARE(statusText(outcome), QStringLiteral("Cannot read file (the file changed while it was being read)"));
    QCOMPARE(testsupport::entries(m_dir->path()), QStringList(QStringLiteral("quarnel.txt")));
}

QTEST_GUILESS_MAIN(TestAdjustmentRun)
#include "tst_adjustmentrun.moc"
