// quarnel-adjust as a user runs it: copies, refusals, messages and exit codes.

#include "testsupport.h"

#include <QtTest>

#include <cstdio>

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

} // namespace

class TestBatchCommand : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void writesSameCopyAsWindow();
    void refusesAndOverrides_data();
    void refusesAndOverrides();
    void goesOnAfterAFailure();
    void explainsNameNotInSystemEncoding();
    void usage_data();
    void usage();
    void expandsWildcardsOnWindows();
    void severalAtOnceAsOneAfterAnother_data();
    void severalAtOnceAsOneAfterAnother();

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
    QVERIFY(QFile::copy(testsupport::fixture("quarnel.txt"), m_log));
}

void TestBatchCommand::writesSameCopyAsWindow()
{
    const Result result = runBatch({m_log});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, QStringLiteral("Created file %1\n").arg(QDir::toNativeSeparators(m_copy)));
    QCOMPARE(result.err, QString()); // no per-line debug messages
    QCOMPARE(testsupport::readCopy(m_copy), readBytes(testsupport::fixture("quarnel_expected.txt")));
    QCOMPARE(readBytes(m_log), readBytes(testsupport::fixture("quarnel.txt")));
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
        QVERIFY2(result.err.startsWith(QDir::toNativeSeparators(m_log) + QLatin1String(": ")), qPrintable(result.err));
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
    QVERIFY2(errors.at(0).startsWith(QDir::toNativeSeparators(missing) + QLatin1String(": Cannot open file (")), qPrintable(result.err));
    QCOMPARE(errors.at(1), QDir::toNativeSeparators(second) + QLatin1String(": Cannot open output file (a folder of that name is in the way)"));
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
#endif
}

void TestBatchCommand::usage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output"); // a part of what is printed, on either stream

    QTest::newRow("no file") << QStringList() << 2 << "No file given";
    QTest::newRow("unknown option") << QStringList{"--frobnicate", "x.txt"} << 2 << "frobnicate";
    QTest::newRow("help") << QStringList{"--help"} << 0 << "--skip-header-check";
    QTest::newRow("version") << QStringList{"--version"} << 0 << "quarnel-adjust " QUARNEL_VERSION;
    QTest::newRow("no number of jobs") << QStringList{"-j", "none", "x.txt"} << 2 << "--jobs wants a whole number";
    QTest::newRow("no jobs") << QStringList{"--jobs=0", "x.txt"} << 2 << "--jobs wants a whole number";
}

void TestBatchCommand::usage()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, output);

    const Result result = runBatch(arguments);
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY2((result.out + result.err).contains(output), qPrintable(result.out + result.err));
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
    QCOMPARE(result.err, root + QLatin1String("\\none?.txt: no file matches\n"));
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
    QByteArray big = readBytes(m_log);
    for (int i = 0; i < 40000; ++i)
        big += "2015-10-27 10:00\t" + QByteArray::number(i % 700 / 10.0) + "\t55\n";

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

QTEST_GUILESS_MAIN(TestBatchCommand)
#include "tst_batchcommand.moc"
