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
    QCOMPARE(result.out, QStringLiteral("Created file %1\n").arg(m_copy));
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
        QCOMPARE(result.out, QStringLiteral("Created file %1\n").arg(m_copy));
        QCOMPARE(result.err, QString());
        QVERIFY(readBytes(m_copy) != "earlier");
    } else {
        QCOMPARE(result.out, QString());
        QVERIFY2(result.err.startsWith(m_log + QLatin1String(": ")), qPrintable(result.err));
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
    QCOMPARE(result.out, QStringLiteral("Created file %1\n").arg(m_copy));
    // What the system says of a missing file is its own affair.
    const QStringList errors = result.err.split(QLatin1Char('\n'));
    QCOMPARE(errors.size(), 3);
    QVERIFY2(errors.at(0).startsWith(missing + QLatin1String(": Cannot open file (")), qPrintable(result.err));
    QCOMPARE(errors.at(1), second + QLatin1String(": Cannot open output file (a folder of that name is in the way)"));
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

QTEST_GUILESS_MAIN(TestBatchCommand)
#include "tst_batchcommand.moc"
