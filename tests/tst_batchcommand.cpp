// quarnel-adjust as a user runs it: copies, refusals, messages and exit codes.

#include "runsupport.h"
#include "testsupport.h"

#include <QtTest>

#include <csignal>
#include <cstdio>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using testsupport::readBytes;
using testsupport::writeBytes;

namespace {

struct Result
{
    int exitCode = -1;
    QString out;
    QString err;
};

Result runBatch(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(QUARNEL_BATCH_COMMAND), arguments);
    Result result;
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = process.exitCode();
    result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.err = QString::fromLocal8Bit(process.readAllStandardError());
#ifdef Q_OS_WIN
    // The console's line ending.
    result.out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    result.err.replace(QLatin1String("\r\n"), QLatin1String("\n"));
#endif
    return result;
}

const QByteArray kForeign = "Some other file\nwith lines\n2\t20\t5\n";
const QByteArray kLog = "Halcyra recorder\nConditions log\n2015-10-27 10:00\t20\t55\t1013\n";
const QByteArray kCopy = "Halcyra recorder\nConditions log\n2015-10-27 10:00\t16.1\t55\n";

QString program()
{
    return QStringLiteral("quarnel-adjust: ");
}

// A log long enough to be in progress while others run beside it.
QByteArray bigLog()
{
    QByteArray big = kLog;
    for (int i = 0; i < 40000; ++i)
        big += "2015-10-27 10:00\t" + QByteArray::number(i % 700 / 10.0) + "\t55\n";
    return big;
}

} // namespace

class TestBatchCommand : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void writesSameCopyAsWindow();
    void reportsReadingsLeftUncorrected_data();
    void reportsReadingsLeftUncorrected();
    void standardInputToStandardOutput_data();
    void standardInputToStandardOutput();
    void refusesAndOverrides_data();
    void refusesAndOverrides();
    void goesOnAfterAFailure();
    void explainsNameNotInSystemEncoding();
    void usage_data();
    void usage();
    void expandsWildcardsOnWindows();
    void severalAtOnceAsOneAfterAnother_data();
    void severalAtOnceAsOneAfterAnother();
    void sameOutcomeWhateverTheNames_data();
    void sameOutcomeWhateverTheNames();
    void staysWithinTheOpenFileLimit();
    void threadsEndCleanly();
    void stoppedMidwayReportsWhatItMade_data();
    void stoppedMidwayReportsWhatItMade();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_log;
    QString m_copy;
};

void TestBatchCommand::init()
{
    m_dir.reset(new QTemporaryDir);
    m_log = m_dir->filePath(QStringLiteral("quarnel.txt"));
    m_copy = m_dir->filePath(QStringLiteral("quarnel_adjusted.txt"));
    QVERIFY(writeBytes(m_log, kLog));
}

void TestBatchCommand::writesSameCopyAsWindow()
{
    const Result result = runBatch({m_log});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, QStringLiteral("Created file %1\n").arg(QDir::toNativeSeparators(m_copy)));
    QCOMPARE(result.err, QString()); // no per-line debug messages
    QCOMPARE(testsupport::readCopy(m_copy), kCopy);
    QCOMPARE(readBytes(m_log), kLog);
}

// A copy made with readings left as they were is made, and said to be
// made, but it is no success: the words go to standard error and the exit
// status differs from both success and failure.
void TestBatchCommand::reportsReadingsLeftUncorrected_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("words");
    QTest::addColumn<bool>("alsoAFailure");

    QTest::newRow("comma, empty and lettered readings")
        << "uncorrected" << "4 readings were left uncorrected (first at line 5)" << false;
    QTest::newRow("the shipped fixture") << "quarnel" << "1 reading was left uncorrected (at line 11)" << false;
    QTest::newRow("with a file that fails") << "uncorrected" << "4 readings were left uncorrected (first at line 5)"
                                            << true;
}

void TestBatchCommand::reportsReadingsLeftUncorrected()
{
    QFETCH(QString, fixture);
    QFETCH(QString, words);
    QFETCH(bool, alsoAFailure);
    QVERIFY(QFile::remove(m_log));
    QVERIFY(QFile::copy(testsupport::fixture(qPrintable(fixture + QLatin1String(".txt"))), m_log));
    QStringList arguments{m_log};
    if (alsoAFailure)
        arguments << m_dir->filePath(QStringLiteral("missing.txt"));

    const Result result = runBatch(arguments);

    QCOMPARE(result.exitCode, alsoAFailure ? 1 : 3);
    QCOMPARE(result.out, QStringLiteral("Created file %1\n").arg(QDir::toNativeSeparators(m_copy)));
    const QStringList errors = result.err.split(QLatin1Char('\n'));
    QCOMPARE(errors.at(0), program() + QDir::toNativeSeparators(m_log) + QLatin1String(": ") + words
                               + QLatin1String(" in ") + QDir::toNativeSeparators(m_copy));
    QCOMPARE(errors.size(), alsoAFailure ? 3 : 2);
    QCOMPARE(testsupport::readCopy(m_copy),
             readBytes(testsupport::fixture(qPrintable(fixture + QLatin1String("_expected.txt")))));
}

// "-" reads standard input and writes the copy to standard output, as cat
// and sed do; what is said of it goes to standard error.
void TestBatchCommand::standardInputToStandardOutput_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QString>("error");

    QTest::newRow("a log") << kLog << QStringList() << 0 << kCopy << "";
    QTest::newRow("readings left uncorrected") << readBytes(testsupport::fixture("uncorrected.txt")) << QStringList()
                                               << 3 << readBytes(testsupport::fixture("uncorrected_expected.txt"))
                                               << "quarnel-adjust: -: 4 readings were left uncorrected (first at line 5)\n";
    QTest::newRow("not a condition log") << kForeign << QStringList() << 1 << QByteArray()
                                         << "quarnel-adjust: -: the second line does not contain";
    QTest::newRow("not a condition log, adjusted anyway") << kForeign << QStringList{"--skip-header-check"} << 0
                                                          << QByteArray("Some other file\nwith lines\n2\t16.1\t5\n")
                                                          << "";
    QTest::newRow("with a file, whose report goes to standard error")
        << kLog << QStringList{"-f", "FILE"} << 0 << kCopy << "Created file ";
}

void TestBatchCommand::standardInputToStandardOutput()
{
    QFETCH(QByteArray, input);
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, output);
    QFETCH(QString, error);
    options.replaceInStrings(QStringLiteral("FILE"), m_log);

    QProcess process;
    process.start(QStringLiteral(QUARNEL_BATCH_COMMAND), options << QStringLiteral("-"));
    QVERIFY(process.waitForStarted());
    process.write(input);
    process.closeWriteChannel(); // a pipe whose writer is done
    QVERIFY(process.waitForFinished(30000));

    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exitCode);
    QByteArray copy = process.readAllStandardOutput();
#ifdef Q_OS_WIN
    copy.replace("\r\n", "\n");
#endif
    QCOMPARE(copy, output);
    QString err = QString::fromLocal8Bit(process.readAllStandardError());
#ifdef Q_OS_WIN
    err.replace(QLatin1String("\r\n"), QLatin1String("\n")); // the console's line ending
#endif
    if (error.isEmpty())
        QCOMPARE(err, QString());
    else
        QVERIFY2(err.startsWith(error), qPrintable(err));
    // Nothing is made beside anything.
    QCOMPARE(testsupport::entries(m_dir->path()).size(), options.contains(m_log) ? 2 : 1);
}

void TestBatchCommand::refusesAndOverrides_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("error"); // a part of the message on standard error

    QTest::newRow("existing copy kept") << "copy" << QStringList() << 1 << "already exists; --force replaces it";
    QTest::newRow("existing copy replaced") << "copy" << QStringList{"--force"} << 0 << "";
    QTest::newRow("existing copy replaced, short option") << "copy" << QStringList{"-f"} << 0 << "";
    QTest::newRow("foreign file refused") << "foreign" << QStringList() << 1 << "--skip-header-check adjusts it anyway";
    QTest::newRow("foreign file adjusted") << "foreign" << QStringList{"--skip-header-check"} << 0 << "";
    QTest::newRow("force does not skip the check") << "foreign" << QStringList{"--force"} << 1
                                                   << "--skip-header-check";
}

void TestBatchCommand::refusesAndOverrides()
{
    QFETCH(QString, situation);
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QString, error);
    if (situation == QLatin1String("copy"))
        QVERIFY(writeBytes(m_copy, "earlier"));
    else
        QVERIFY(writeBytes(m_log, kForeign));
    const QByteArray before = readBytes(m_log);

    const Result result = runBatch(options << m_log);

    QCOMPARE(result.exitCode, exitCode);
    QCOMPARE(readBytes(m_log), before);
    if (exitCode == 0) {
        QCOMPARE(result.out, QStringLiteral("Created file %1\n").arg(QDir::toNativeSeparators(m_copy)));
        QCOMPARE(result.err, QString());
        QVERIFY(readBytes(m_copy) != "earlier");
    } else {
        QCOMPARE(result.out, QString());
        QVERIFY2(result.err.startsWith(program() + QDir::toNativeSeparators(m_log) + QLatin1String(": ")),
                 qPrintable(result.err));
        QVERIFY2(result.err.contains(error), qPrintable(result.err));
        QCOMPARE(readBytes(m_copy), situation == QLatin1String("copy") ? QByteArray("earlier") : QByteArray("<unreadable>"));
    }
}

void TestBatchCommand::goesOnAfterAFailure()
{
    const QString missing = m_dir->filePath(QStringLiteral("missing.txt"));
    const QString second = m_dir->filePath(QStringLiteral("second.txt"));
    QVERIFY(QFile::copy(m_log, second));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("second_adjusted.txt")));

    const Result result = runBatch({QStringLiteral("--force"), missing, m_log, second});

    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.out, QStringLiteral("Created file %1\n").arg(QDir::toNativeSeparators(m_copy)));
    // What the system says of a missing file is its own affair.
    const QStringList errors = result.err.split(QLatin1Char('\n'));
    QCOMPARE(errors.size(), 3);
    QVERIFY2(errors.at(0).startsWith(program() + QDir::toNativeSeparators(missing) + QLatin1String(": Cannot open file (")),
             qPrintable(result.err));
    QCOMPARE(errors.at(1), program() + QDir::toNativeSeparators(second)
                               + QLatin1String(": Cannot open output file (a folder of that name is in the way)"));
    QCOMPARE(errors.at(2), QString());
}

void TestBatchCommand::explainsNameNotInSystemEncoding()
{
#ifndef Q_OS_UNIX
    QSKIP("Windows names are UTF-16, so every name can be given and opened");
#else
    // A Latin-1 e acute in a name on a UTF-8 system; the shell hands the
    // name over byte for byte, as a user's would.
    const QByteArray name = QFile::encodeName(m_dir->path()) + "/caf\xe9.txt";
    const QByteArray log = readBytes(m_log);
    FILE *file = std::fopen(name.constData(), "wb");
    QVERIFY(file);
    QCOMPARE(std::fwrite(log.constData(), 1, std::size_t(log.size()), file), std::size_t(log.size()));
    QCOMPARE(std::fclose(file), 0);
    QProcess process;
    process.setWorkingDirectory(m_dir->path());
    process.start(QStringLiteral("/bin/sh"),
                  {QStringLiteral("-c"), QStringLiteral("exec \"$0\" \"$(printf 'caf\\351.txt')\""),
                   QStringLiteral(QUARNEL_BATCH_COMMAND)});
    QVERIFY(process.waitForFinished(30000));
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());

    QCOMPARE(process.exitCode(), 1);
    QVERIFY2(err.contains(QLatin1String(": Cannot open file (the name holds bytes that are not valid UTF-8")),
             qPrintable(err));
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("caf_adjusted.txt"))));
    QCOMPARE(std::remove(name.constData()), 0); // which the folder's clean-up cannot name
#endif
}

// Usage errors as the tools around it give them: the program's name, what
// is wrong, and where to read more, on standard error, with status 2.
void TestBatchCommand::usage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err"); // its first line, for a usage error

    QTest::newRow("no file") << QStringList() << 2 << "" << "quarnel-adjust: missing file operand";
    QTest::newRow("unknown option") << QStringList{"--bogus", "x.txt"} << 2 << ""
                                    << "quarnel-adjust: unknown option 'bogus'";
    QTest::newRow("no number of jobs") << QStringList{"-j", "none", "x.txt"} << 2 << ""
                                       << "quarnel-adjust: invalid number of jobs: 'none'";
    QTest::newRow("no jobs") << QStringList{"--jobs=0", "x.txt"} << 2 << ""
                             << "quarnel-adjust: invalid number of jobs: '0'";
    QTest::newRow("help") << QStringList{"--help"} << 0 << "--skip-header-check" << "";
    QTest::newRow("version") << QStringList{"--version"} << 0 << "quarnel-adjust " QUARNEL_VERSION "\n" << "";
}

void TestBatchCommand::usage()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);

    const Result result = runBatch(arguments);
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY2(result.out.contains(out), qPrintable(result.out));
    if (err.isEmpty())
        QCOMPARE(result.err, QString());
    else
        QCOMPARE(result.err, err + QLatin1String("\nTry 'quarnel-adjust --help' for more information.\n"));
    QCOMPARE(testsupport::entries(m_dir->path()), QStringList(QStringLiteral("quarnel.txt")));
}

// Windows' shell leaves patterns to the program, which expands them as
// Windows' own console programs do.
void TestBatchCommand::expandsWildcardsOnWindows()
{
#ifndef Q_OS_WIN
    QSKIP("elsewhere the shell expands patterns before the program starts");
#else
    const QDir dir(m_dir->path());
    for (const char *site : {"site-b", "site-a"}) {
        QVERIFY(dir.mkdir(QLatin1String(site)));
        QVERIFY(QFile::copy(m_log, dir.filePath(QLatin1String(site) + QLatin1String("/quarnel.txt"))));
    }
    const QString root = QDir::toNativeSeparators(m_dir->path());

    const Result result = runBatch({root + QLatin1String("\\*\\quarnel.txt"), root + QLatin1String("\\none?.txt")});

    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.out, QStringLiteral("Created file %1\\site-a\\quarnel_adjusted.txt\n"
                                        "Created file %1\\site-b\\quarnel_adjusted.txt\n").arg(root));
    QCOMPARE(result.err, program() + root + QLatin1String("\\none?.txt: no file matches\n"));
    QVERIFY(!QFileInfo::exists(m_copy)); // the log beside the folders is no match
#endif
}

// Files adjusted several at once give the very copies, lines and exit
// status that one after another give, whatever the files have in common.
void TestBatchCommand::severalAtOnceAsOneAfterAnother_data()
{
    QTest::addColumn<QStringList>("arguments"); // names in the folder, and options
    QTest::addColumn<QStringList>("copies");    // copies there before the run

    QStringList logs;
    for (int i = 0; i < 12; ++i)
        logs << QStringLiteral("log%1.txt").arg(i, 2, 10, QLatin1Char('0'));
    QTest::newRow("all good") << logs << QStringList();
    QTest::newRow("some refused at the header") << QStringList(logs) + QStringList{"foreign1.txt", "foreign2.txt"}
                                                << QStringList();
    QTest::newRow("a missing file") << QStringList{"log00.txt", "missing.txt", "log01.txt"} << QStringList();
    QTest::newRow("an existing copy, not forced") << logs << QStringList{"log03_adjusted.txt"};
    // The big log's copy is made while the others run; it must be complete
    // before it is adjusted in turn.
    QTest::newRow("a file and its own copy") << QStringList{"-f", "big.txt", "log00.txt", "big_adjusted.txt",
                                                            "log00_adjusted.txt"}
                                             << QStringList{"big_adjusted.txt"};
    QTest::newRow("the same file twice") << QStringList{"-f", "big.txt", "log01.txt", "big.txt", "log02.txt"}
                                         << QStringList();
}

void TestBatchCommand::severalAtOnceAsOneAfterAnother()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, copies);
    const QByteArray big = bigLog();

    // The same folder twice over, one for each way of running.
    struct Way { QStringList options; QTemporaryDir dir; Result result; };
    Way ways[2];
    ways[0].options = QStringList{"-j", "1"};
    ways[1].options = QStringList{"--jobs=4"};
    for (Way &way : ways) {
        QVERIFY(way.dir.isValid());
        const QDir dir(way.dir.path());
        for (int i = 0; i < 12; ++i)
            QVERIFY(QFile::copy(m_log, dir.filePath(QStringLiteral("log%1.txt").arg(i, 2, 10, QLatin1Char('0')))));
        QVERIFY(writeBytes(dir.filePath(QStringLiteral("foreign1.txt")), kForeign));
        QVERIFY(writeBytes(dir.filePath(QStringLiteral("foreign2.txt")), kForeign));
        QVERIFY(writeBytes(dir.filePath(QStringLiteral("big.txt")), big));
        for (const QString &copy : copies)
            QVERIFY(writeBytes(dir.filePath(copy), "earlier"));
        QStringList command = way.options;
        for (const QString &argument : arguments)
            command << (argument.startsWith(QLatin1Char('-')) ? argument : dir.filePath(argument));
        way.result = runBatch(command);
        way.result.out.replace(QDir::toNativeSeparators(way.dir.path()), QLatin1String("DIR"));
        way.result.err.replace(QDir::toNativeSeparators(way.dir.path()), QLatin1String("DIR"));
    }

    QCOMPARE(ways[1].result.exitCode, ways[0].result.exitCode);
    QCOMPARE(ways[1].result.out, ways[0].result.out);
    QCOMPARE(ways[1].result.err, ways[0].result.err);
    const QStringList files = testsupport::entries(ways[0].dir.path());
    QCOMPARE(testsupport::entries(ways[1].dir.path()), files);
    for (const QString &file : files) {
        QVERIFY2(readBytes(QDir(ways[1].dir.path()).filePath(file)) == readBytes(QDir(ways[0].dir.path()).filePath(file)),
                 qPrintable(file));
    }
}

// Files are kept apart by where the system finds them, whatever links and
// ".." the names hold, those that only come to be during the batch
// included: every -j gives the outcome of one after another, with the copies
// in the folders the names lead to.
void TestBatchCommand::sameOutcomeWhateverTheNames_data()
{
    QTest::addColumn<QStringList>("setup");     // "link NAME TARGET" or "earlier NAME"
    QTest::addColumn<QStringList>("arguments"); // options, and names in the scratch folder
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("copies");    // "COPY=N:LOG": LOG as it was, adjusted N times

    QTest::newRow("a link to a copy the batch makes")
        << QStringList{"link d/s.txt f_adjusted.txt"} << QStringList{"-f", "d/f.txt", "d/s.txt"} << 0
        << QStringList{"d/f_adjusted.txt=1:d/f.txt", "d/s_adjusted.txt=2:d/f.txt"};
    QTest::newRow("a copy given as a log while still a link")
        << QStringList{"link d/f_adjusted.txt g.txt"} << QStringList{"-f", "d/f.txt", "d/f_adjusted.txt"} << 0
        << QStringList{"d/f_adjusted.txt=1:d/f.txt", "d/f_adjusted_adjusted.txt=2:d/f.txt", "d/g.txt=0:d/g.txt"};
    QTest::newRow(".. after a linked folder")
        << QStringList{"link Lsub d/sub"} << QStringList{"-f", "d/f.txt", "Lsub/../f_adjusted.txt"} << 0
        << QStringList{"d/f_adjusted_adjusted.txt=2:d/f.txt"};
    QTest::newRow(".. after a linked folder, an earlier copy there")
        << QStringList{"link Lsub d/sub", "earlier d/f_adjusted.txt"}
        << QStringList{"-f", "d/f.txt", "Lsub/../f_adjusted.txt"} << 0
        << QStringList{"d/f_adjusted_adjusted.txt=2:d/f.txt"};
    QTest::newRow("one log named twice")
        << QStringList{"link Lsub d/sub"} << QStringList{"d/f.txt", "Lsub/../f.txt"} << 1
        << QStringList{"d/f_adjusted.txt=1:d/f.txt"};
    QTest::newRow(".. after a link to a folder beside")
        << QStringList{"link d/Le ../e"} << QStringList{"d/f.txt", "d/Le/../e/h.txt"} << 0
        << QStringList{"e/h_adjusted.txt=1:e/h.txt"};
}

void TestBatchCommand::sameOutcomeWhateverTheNames()
{
#ifndef Q_OS_UNIX
    QSKIP("links to files and folders are a Unix matter here");
#else
    QFETCH(QStringList, setup);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QStringList, copies);
    const QByteArray big = bigLog();
    const QByteArray small = kLog;

    struct Way { QString jobs; QTemporaryDir dir; Result result; QStringList files; };
    Way ways[2];
    ways[0].jobs = QStringLiteral("1");
    ways[1].jobs = QStringLiteral("4");
    for (Way &way : ways) {
        QVERIFY(way.dir.isValid());
        const QDir dir(way.dir.path());
        QVERIFY(dir.mkpath(QStringLiteral("d/sub")) && dir.mkpath(QStringLiteral("e")));
        QVERIFY(writeBytes(dir.filePath(QStringLiteral("d/f.txt")), big));
        QVERIFY(writeBytes(dir.filePath(QStringLiteral("d/g.txt")), small));
        QVERIFY(writeBytes(dir.filePath(QStringLiteral("e/h.txt")), small));
        for (const QString &step : setup) {
            const QStringList words = step.split(QLatin1Char(' '));
            if (words.at(0) == QLatin1String("link"))
                QVERIFY(QFile::link(words.at(2), dir.filePath(words.at(1))));
            else
                QVERIFY(writeBytes(dir.filePath(words.at(1)), "earlier"));
        }
        QStringList command = {QStringLiteral("-j"), way.jobs};
        for (const QString &argument : arguments)
            command << (argument.startsWith(QLatin1Char('-')) ? argument : dir.filePath(argument));
        way.result = runBatch(command);
        way.result.out.replace(way.dir.path(), QLatin1String("DIR"));
        way.result.err.replace(way.dir.path(), QLatin1String("DIR"));
        QDirIterator all(way.dir.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
        while (all.hasNext())
            way.files << all.next().mid(way.dir.path().size());
        way.files.sort();

        QCOMPARE(way.result.exitCode, exitCode);
        for (const QString &copy : copies) {
            const QString target = copy.section(QLatin1Char('='), 0, 0);
            const int times = copy.section(QLatin1Char('='), 1).section(QLatin1Char(':'), 0, 0).toInt();
            const QString source = copy.section(QLatin1Char(':'), 1);
            QByteArray expected = source == QLatin1String("d/f.txt") ? big : small;
            for (int i = 0; i < times; ++i)
                expected = runsupport::referenceCopy(expected);
            QVERIFY2(!QFileInfo(dir.filePath(target)).isSymLink(), qPrintable(target));
            QVERIFY2(readBytes(dir.filePath(target)) == expected, qPrintable(way.jobs + QLatin1Char(' ') + target));
        }
    }
    QCOMPARE(ways[1].result.out, ways[0].result.out);
    QCOMPARE(ways[1].result.err, ways[0].result.err);
    QCOMPARE(ways[1].files, ways[0].files);
    for (const QString &file : ways[0].files)
        QVERIFY2(!file.contains(QLatin1String(".txt.")), qPrintable(file)); // no temporary file left anywhere
#endif
}

// However many jobs are asked for, no more run at once than the open-file
// limit has room for: every log is adjusted.
void TestBatchCommand::staysWithinTheOpenFileLimit()
{
#ifndef Q_OS_UNIX
    QSKIP("the shell's open-file limit is a Unix matter");
#else
    const QDir dir(m_dir->path());
    QStringList logs;
    for (int i = 0; i < 300; ++i) {
        logs << dir.filePath(QStringLiteral("log%1.txt").arg(i, 3, 10, QLatin1Char('0')));
        QVERIFY(writeBytes(logs.last(), kLog));
    }
    QProcess process;
    process.start(QStringLiteral("/bin/sh"), QStringList{QStringLiteral("-c"),
                                                         QStringLiteral("ulimit -n 64 && exec \"$0\" -j 200 \"$@\""),
                                                         QStringLiteral(QUARNEL_BATCH_COMMAND)} + logs);
    QVERIFY(process.waitForFinished(60000));

    QCOMPARE(QString::fromLocal8Bit(process.readAllStandardError()), QString());
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(process.readAllStandardOutput().count('\n'), 300);
    for (const QString &log : logs)
        QCOMPARE(readBytes(QString(log).replace(QLatin1String(".txt"), QLatin1String("_adjusted.txt"))), kCopy);
#endif
}

// Every thread a batch starts ends without a fault, batch after batch:
// objects that a thread kept for itself, and what the toolkit keeps for
// threads it did not start, once brought the Windows program down now and
// then as its threads ended, after all its copies were made.
void TestBatchCommand::threadsEndCleanly()
{
    const QDir dir(m_dir->path());
    QStringList logs;
    for (int i = 0; i < 100; ++i) {
        logs << dir.filePath(QStringLiteral("log%1.txt").arg(i, 3, 10, QLatin1Char('0')));
        QVERIFY(writeBytes(logs.last(), kLog));
    }
    for (int round = 0; round < 20; ++round) {
        const Result result = runBatch(QStringList{QStringLiteral("-f"), QStringLiteral("-j"), QStringLiteral("8")}
                                       + logs);
        QCOMPARE(result.err, QString());
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.out.count(QLatin1Char('\n')), 100);
    }
}

// A batch stopped midway, by any signal, has reported every copy that it
// made: copies are made in the order of the report, which is written out at
// once. A log that is a FIFO nobody writes to holds the batch at its place
// while the logs after it get their copies ready.
void TestBatchCommand::stoppedMidwayReportsWhatItMade_data()
{
    QTest::addColumn<int>("signal");
#ifdef Q_OS_UNIX
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGKILL") << int(SIGKILL);
#endif
}

void TestBatchCommand::stoppedMidwayReportsWhatItMade()
{
#ifndef Q_OS_UNIX
    QSKIP("signals and FIFOs are a Unix matter");
#else
    QFETCH(int, signal);
    QTemporaryDir logs;
    const QDir dir(logs.path());
    QStringList arguments{QStringLiteral("-j"), QStringLiteral("4")};
    for (int i = 0; i < 30; ++i) {
        arguments << dir.filePath(QStringLiteral("log%1.txt").arg(i, 2, 10, QLatin1Char('0')));
        if (i == 10)
            QCOMPARE(mkfifo(QFile::encodeName(arguments.last()).constData(), 0600), 0);
        else
            QVERIFY(writeBytes(arguments.last(), kLog));
    }
    const QString report = m_dir->filePath(QStringLiteral("report.txt"));
    QProcess process;
    process.setStandardOutputFile(report);
    process.setStandardErrorFile(m_dir->filePath(QStringLiteral("errors.txt")));
    process.start(QStringLiteral(QUARNEL_BATCH_COMMAND), arguments);
    QVERIFY(process.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(readBytes(report).count('\n'), 10, 30000);
    QTest::qWait(500); // the logs after the FIFO are adjusted meanwhile
    QCOMPARE(::kill(pid_t(process.processId()), signal), 0);
    QVERIFY(process.waitForFinished(10000));

    QCOMPARE(process.exitStatus(), QProcess::CrashExit); // ended by the signal, as it would without a handler
    QStringList reported = QString::fromLocal8Bit(readBytes(report)).split(QLatin1Char('\n'));
    reported.removeAll(QString());
    reported.replaceInStrings(QStringLiteral("Created file ") + dir.path() + QLatin1Char('/'), QString());
    QStringList made = dir.entryList({QStringLiteral("*_adjusted.txt")}, QDir::Files, QDir::Name);
    QCOMPARE(made, reported);
    QVERIFY2(made.size() == 10, qPrintable(made.join(QLatin1Char(' ')) + QLatin1String(" | ")
                                           + QString::fromLocal8Bit(readBytes(m_dir->filePath(QStringLiteral("errors.txt"))))));
    if (signal != SIGKILL) // which cannot be caught, so the copies in hand stay half made
        QCOMPARE(dir.entryList({QStringLiteral("*_adjusted.txt.*")}, QDir::Files | QDir::Hidden), QStringList());
#endif
}

QTEST_GUILESS_MAIN(TestBatchCommand)
#include "tst_batchcommand.moc"
