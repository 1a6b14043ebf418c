// The run's failures reached the Windows way: a log locked by another
// program cannot be read, and a full disk cannot take the copy. Under Wine,
// which enforces no locks on reads and cannot mount a disk, the test run
// prepares both on the build machine (tests/wine_fixtures.sh).

#include "runsupport.h"

#include <QtTest>

#include <windows.h>

using namespace quarnel;
using namespace runsupport;
using testsupport::readBytes;

namespace {

bool underWine()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// What the test run prepared under Wine; empty elsewhere.
QString wineFixture(const char *name)
{
    const QString dir = qEnvironmentVariable("QUARNEL_WINE_FIXTURES");
    return dir.isEmpty() ? QString() : dir + QLatin1Char('/') + QLatin1String(name);
}

} // namespace

class TestWindowsFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        testsupport::pinLocale();
        QLoggingCategory::setFilterRules(QStringLiteral("quarnel.lines.debug=false"));
    }
    void readErrorIsReported();
    void fullDiskLeavesNoPartialCopy();
    void heldByAnotherProgram_data();
    void heldByAnotherProgram();
    void longPathIsAdjusted();
    void refusesDevices();
};

void TestWindowsFiles::readErrorIsReported()
{
    if (underWine()) {
        const QString path = wineFixture("unreadable.txt");
        if (path.isEmpty())
            QSKIP("the test run prepared no unreadable file");
        ScriptedAnswers answers;
        const RunOutcome outcome = adjustLog(path, answers);
        QCOMPARE(int(outcome.result), int(RunResult::ReadFailed));
        QCOMPARE(statusText(outcome), QStringLiteral("Cannot read file (%1)").arg(qt_error_string(ERROR_NOT_READY)));
        QVERIFY(!QFileInfo::exists(outcome.outputPath));
        return;
    }
    ScratchDir dir;
    const QString path = dir.write(QStringLiteral("quarnel.txt"), kLog);
    const QString output = dir.write(QStringLiteral("quarnel_adjusted.txt"), "earlier");
    // Another program holds a lock on the whole log: it opens, but reading fails.
    const HANDLE locker = CreateFileW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()),
                                      GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    QVERIFY(locker != INVALID_HANDLE_VALUE);
    OVERLAPPED whole = {};
    QVERIFY(LockFileEx(locker, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole));
    ScriptedAnswers answers;

    const RunOutcome outcome = adjustLog(path, answers);
    UnlockFileEx(locker, 0, MAXDWORD, MAXDWORD, &whole);
    CloseHandle(locker);

    QCOMPARE(int(outcome.result), int(RunResult::ReadFailed));
    QCOMPARE(statusText(outcome), QStringLiteral("Cannot read file (%1)").arg(qt_error_string(ERROR_LOCK_VIOLATION)));
    QCOMPARE(readBytes(output), QByteArray("earlier"));
    QCOMPARE(readBytes(path), kLog);
    QCOMPARE(testsupport::entries(dir.path()).size(), 2);
}

void TestWindowsFiles::fullDiskLeavesNoPartialCopy()
{
    // A disk of 256 KiB that the test run mounts for us where it can.
    const QString disk = wineFixture("full-disk");
    if (disk.isEmpty() || !QFileInfo::exists(disk + QLatin1String("/mounted")))
        QSKIP("no small disk was mounted for this run (under Wine, as root)");
    QByteArray log = "h\nConditions log\n";
    while (log.size() < 160 * 1024)
        log += "2015-10-27 10:00\t20.5\t55\t1013\n";
    const QString path = disk + QLatin1String("/quarnel.txt");
    const QString output = disk + QLatin1String("/quarnel_adjusted.txt");
    QVERIFY(testsupport::writeBytes(path, log));
    QVERIFY(testsupport::writeBytes(output, "earlier"));
    ScriptedAnswers answers;

    const RunOutcome outcome = adjustLog(path, answers);

    QCOMPARE(int(outcome.result), int(RunResult::WriteFailed));
    // In the system's own words.
    QCOMPARE(statusText(outcome), QStringLiteral("Cannot write output file (%1)").arg(qt_error_string(ERROR_DISK_FULL)));
    QCOMPARE(readBytes(output), QByteArray("earlier"));
    QCOMPARE(readBytes(path), log);
    QCOMPARE(testsupport::entries(disk),
             QStringList({QStringLiteral("mounted"), QStringLiteral("quarnel.txt"),
                          QStringLiteral("quarnel_adjusted.txt")}));
    QFile::remove(path);
    QFile::remove(output);
}

// Another program holds the log or the earlier copy, as Windows programs
// do: a brief hold of the copy is waited out, a lasting one fails cleanly and
// says why, a log shared for reading is read, one kept to itself is not.
void TestWindowsFiles::heldByAnotherProgram_data()
{
    QTest::addColumn<QString>("held");    // "log" or "copy"
    QTest::addColumn<QString>("share");   // what the holder lets others do
    QTest::addColumn<int>("milliseconds");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("reason"); // a part of it

    QTest::newRow("copy scanned for half a second") << "copy" << "read" << 500 << int(RunResult::Created) << "";
    QTest::newRow("copy open in a spreadsheet") << "copy" << "read" << 8000 << int(RunResult::WriteFailed)
                                                << "another program has";
    // Indexers, virus scanners and sync clients share everything, and still
    // keep the copy from being replaced while they hold it.
    QTest::newRow("copy indexed for half a second") << "copy" << "all" << 500 << int(RunResult::Created) << "";
    QTest::newRow("copy held by a sync client") << "copy" << "all" << 8000 << int(RunResult::WriteFailed)
                                                << "another program has";
    QTest::newRow("log being recorded") << "log" << "readwrite" << 8000 << int(RunResult::Created) << "";
    QTest::newRow("log kept to itself") << "log" << "none" << 8000 << int(RunResult::InputUnopenable)
                                        << "in use by another program";
}

void TestWindowsFiles::heldByAnotherProgram()
{
    QFETCH(QString, held);
    QFETCH(QString, share);
    QFETCH(int, milliseconds);
    QFETCH(int, result);
    QFETCH(QString, reason);
    ScratchDir dir;
    const QString path = dir.write(QStringLiteral("quarnel.txt"), kLog);
    const QString output = dir.write(QStringLiteral("quarnel_adjusted.txt"), "earlier");
    QProcess holder;
    holder.start(QStringLiteral(QUARNEL_HOLDFILE),
                 {QDir::toNativeSeparators(held == QLatin1String("log") ? path : output), share,
                  QString::number(milliseconds)});
    QVERIFY(holder.waitForReadyRead(30000));
    QCOMPARE(holder.readAllStandardOutput().trimmed(), QByteArray("held"));
    ScriptedAnswers answers;
    answers.replace = true;

    const RunOutcome outcome = adjustLog(path, answers);
    holder.kill();
    holder.waitForFinished();

    QCOMPARE(int(outcome.result), result);
    QVERIFY2(outcome.reason.contains(reason), qPrintable(outcome.reason));
    QCOMPARE(readBytes(path), kLog);
    if (result == int(RunResult::Created))
        QCOMPARE(testsupport::readCopy(output), referenceCopy(kLog));
    else
        QCOMPARE(readBytes(output), QByteArray("earlier"));
    // No temporary file is left behind.
    QCOMPARE(testsupport::entries(dir.path()).size(), 2);
}

// Paths past Windows' old limit of 260 characters are read and written.
void TestWindowsFiles::longPathIsAdjusted()
{
    ScratchDir dir;
    QString folder = dir.path();
    while (folder.size() < 280)
        folder += QStringLiteral("/Station 12 North Ridge");
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/quarnel.txt");
    QVERIFY(path.size() > 260);
    QVERIFY(testsupport::writeBytes(path, kLog));
    ScriptedAnswers answers;

    const RunOutcome outcome = adjustLog(path, answers);

    QCOMPARE(int(outcome.result), int(RunResult::Created));
    QCOMPARE(testsupport::readCopy(outcome.outputPath), referenceCopy(kLog));
}

// A device has no folder for a copy: refused, with a pointer to "-".
void TestWindowsFiles::refusesDevices()
{
    ScriptedAnswers answers;
    const QString device = QStringLiteral("\\\\.\\NUL");
    const RunOutcome outcome = adjustLog(device, answers);
    QCOMPARE(int(outcome.result), int(RunResult::InputUnopenable));
    QCOMPARE(outcome.reason, QStringLiteral("it is a device, not a file; to adjust standard input, give - as the file"));
    QVERIFY(answers.asked.isEmpty());
    QVERIFY(!QFileInfo::exists(adjustedPath(device)));
}

QTEST_GUILESS_MAIN(TestWindowsFiles)
#include "tst_windowsfiles.moc"
