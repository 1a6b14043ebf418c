// The run against what only Unix file systems have: links, FIFOs, sockets,
// devices, file size limits, a file system of its own that fills up, a file
// that fails to read.

#include "exfatmount.h"
#include "runsupport.h"

#include <QtTest>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace quarnel;
using namespace runsupport;
using testsupport::readBytes;
using testsupport::readCopy;
using testsupport::writeBytes;

namespace {

// Writes `bytes` into a FIFO from a thread of its own, for as long as
// somebody reads it.
class FifoWriter
{
public:
    FifoWriter(const QString &path, const QByteArray &bytes)
    {
        const QByteArray name = QFile::encodeName(path);
        if (mkfifo(name.constData(), 0600) != 0)
            qFatal("cannot make a FIFO");
        // A reader of our own lets the writer open at once, so the run finds
        // a writer whenever it opens the FIFO.
        m_keeper = ::open(name.constData(), O_RDONLY | O_NONBLOCK);
        const int fd = ::open(name.constData(), O_WRONLY);
        std::signal(SIGPIPE, SIG_IGN);
        m_thread = std::thread([fd, bytes] {
            for (qint64 done = 0; done < bytes.size();) {
                const ssize_t written = ::write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
                if (written <= 0)
                    break; // the reader went away
                done += written;
            }
            ::close(fd);
        });
    }
    // Called once the run has its own end open.
    ~FifoWriter()
    {
        ::close(m_keeper); // with no reader left, a blocked writer gives up
        m_thread.join();
    }

private:
    int m_keeper;
    std::thread m_thread;
};

} // namespace

class TestUnixFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { testsupport::pinLocale(); }
    void init()
    {
        m_dir.reset(new ScratchDir);
        QVERIFY(m_dir->isValid());
    }

    void inputNeverModified_data();
    void inputNeverModified();
    void readErrorIsReported();
    void writeErrorLeavesNoPartialCopy_data();
    void writeErrorLeavesNoPartialCopy();
    void readsFifoToItsEnd_data();
    void readsFifoToItsEnd();
    void waitsForTheFifosWriter_data();
    void waitsForTheFifosWriter();
    void stopsWaitingForAWriterWhenAsked();
    void readsAFifoWhoseWriterLeftFirst();
    void copyKeepsTheEarlierCopysPermissions();
    void copyGivesNoMoreThanTheLog_data();
    void copyGivesNoMoreThanTheLog();
    void failedRunKeepsTheLinkAtTheCopysPlace();
    void longNames_data();
    void longNames();
    void fileSystemWithoutPermissions();
    void refusesNamesWithNoFolderForACopy_data();
    void refusesNamesWithNoFolderForACopy();

private:
    QString write(const QString &name, const QByteArray &bytes) { return m_dir->write(name, bytes); }
    std::unique_ptr<ScratchDir> m_dir;
};

void TestUnixFiles::inputNeverModified_data()
{
    QTest::addColumn<QString>("occupant");
    QTest::newRow("symbolic link to the input") << "symlink";
    QTest::newRow("hard link to the input") << "hardlink";
    QTest::newRow("dangling symbolic link") << "dangling";
    QTest::newRow("read-only file") << "readonly";
    // Replaced, never written into: writing into a FIFO would block.
    QTest::newRow("FIFO") << "fifo";
    QTest::newRow("socket") << "socket";
}

void TestUnixFiles::inputNeverModified()
{
    QFETCH(QString, occupant);
    const QString path = write(QStringLiteral("quarnel.txt"), kLog);
    const QString output = m_dir->filePath(QStringLiteral("quarnel_adjusted.txt"));
    if (occupant == QLatin1String("symlink"))
        QVERIFY(QFile::link(path, output));
    else if (occupant == QLatin1String("hardlink"))
        QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(output).constData()), 0);
    else if (occupant == QLatin1String("dangling"))
        QVERIFY(QFile::link(m_dir->filePath(QStringLiteral("gone.txt")), output));
    else if (occupant == QLatin1String("fifo"))
        QCOMPARE(mkfifo(QFile::encodeName(output).constData(), 0600), 0);
    else if (occupant == QLatin1String("socket")) {
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(output);
        QVERIFY(size_t(name.size()) < sizeof address.sun_path);
        qstrcpy(address.sun_path, name.constData());
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        QCOMPARE(bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        ::close(fd);
    } else {
        QVERIFY(writeBytes(output, "earlier"));
        QVERIFY(QFile::setPermissions(output, QFileDevice::ReadOwner));
    }
    ScriptedAnswers answers;

    const RunOutcome outcome = adjustLog(path, answers);

    QCOMPARE(answers.asked.value(0), QLatin1String("replace ") + output);
    QCOMPARE(readBytes(path), kLog);
    const QFileInfo result(output);
    if (occupant == QLatin1String("readonly") && outcome.result != RunResult::Created) {
        // Without the right to replace it (not root), the copy stays as it was.
        QCOMPARE(int(outcome.result), int(RunResult::OutputUnopenable));
        QCOMPARE(readBytes(output), QByteArray("earlier"));
    } else {
        QCOMPARE(int(outcome.result), int(RunResult::Created));
        QVERIFY(!result.isSymLink());
        QVERIFY(result.isFile());
        QCOMPARE(readCopy(output), kAdjusted);
    }
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("gone.txt"))));
}

void TestUnixFiles::readErrorIsReported()
{
    // Reading a process's memory at offset 0 fails with an I/O error.
    const QString path = m_dir->filePath(QStringLiteral("quarnel.txt"));
    QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), path));
    const QString output = write(QStringLiteral("quarnel_adjusted.txt"), "earlier");
    ScriptedAnswers answers;

    const RunOutcome outcome = adjustLog(path, answers);

    QCOMPARE(int(outcome.result), int(RunResult::ReadFailed));
    QCOMPARE(statusText(outcome), QStringLiteral("Cannot read file (Input/output error)"));
    QCOMPARE(readBytes(output), QByteArray("earlier"));
    QCOMPARE(testsupport::entries(m_dir->path()).size(), 2);
}

void TestUnixFiles::writeErrorLeavesNoPartialCopy_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("status"); // the system's own words for it
    QTest::newRow("file size limit") << "limit" << "Cannot write output file (File too large)";
    QTest::newRow("full disk") << "tmpfs" << "Cannot write output file (No space left on device)";
}

void TestUnixFiles::writeErrorLeavesNoPartialCopy()
{
    QFETCH(QString, cause);
    QFETCH(QString, status);
    const bool fullDisk = cause == QLatin1String("tmpfs");
    QString dir = m_dir->path();
    if (fullDisk) {
        // A tiny file system of its own, which only root may mount.
        if (geteuid() != 0)
            QSKIP("mounting a tmpfs needs root");
        dir = m_dir->filePath(QStringLiteral("tiny"));
        QVERIFY(QDir().mkpath(dir));
        if (mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", 0, "size=256k") != 0)
            QSKIP("this machine does not let the test mount a tmpfs");
    }
    // Unmounted however the test ends.
    const std::unique_ptr<const QString, void (*)(const QString *)> mounted(
        fullDisk ? &dir : nullptr,
        [](const QString *path) { umount2(QFile::encodeName(*path).constData(), MNT_DETACH); });
    QByteArray log = "h\nConditions log\n";
    while (log.size() < (fullDisk ? 160 : 512) * 1024)
        log += "2015-10-27 10:00\t20.5\t55\t1013\n";
    const QString path = dir + QLatin1String("/quarnel.txt");
    const QString output = dir + QLatin1String("/quarnel_adjusted.txt");
    QVERIFY(writeBytes(path, log));
    QVERIFY(writeBytes(output, "earlier"));
    ScriptedAnswers answers;

    // Otherwise a file size limit makes writes fail with EFBIG.
    rlimit saved;
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    if (!fullDisk) {
        rlimit limited = saved;
        limited.rlim_cur = 100 * 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
    }
    const RunOutcome outcome = adjustLog(path, answers);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedHandler);

    QCOMPARE(int(outcome.result), int(RunResult::WriteFailed));
    QCOMPARE(statusText(outcome), status);
    QCOMPARE(readBytes(output), QByteArray("earlier"));
    QCOMPARE(readBytes(path), log);
    QCOMPARE(testsupport::entries(dir),
             QStringList({QStringLiteral("quarnel.txt"), QStringLiteral("quarnel_adjusted.txt")}));
}

void TestUnixFiles::readsFifoToItsEnd_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("result");

    const QByteArray head = "h\nConditions log\n";
    const QByteArray many(3000, 'x'); // past the limit of 1024 set below
    QTest::newRow("ordinary log") << QByteArray(kLog).repeated(500) << int(RunResult::Created);
    QTest::newRow("long line that is not data") << head + many + "\n2\t20\t5\n" << int(RunResult::Created);
    QTest::newRow("long data line within the limit") << head + "2\t20\t" + QByteArray(900, 'y') + "\n"
                                                     << int(RunResult::Created);
    QTest::newRow("data line beyond the limit") << head + "2\t20\t" + many + "\n" << int(RunResult::LineTooLong);
    QTest::newRow("header line beyond the limit") << "h\n" + many + "\n" << int(RunResult::LineTooLong);
    // Decoded as a stream decodes: neither reading is a number.
    QTest::newRow("character cut short in a reading") << head + "2\t5\xc2\t1\n2\t20\t5\n" << int(RunResult::Created);
    QTest::newRow("carriage return inside a character")
        << head + "2\t" + QByteArray(100, ' ') + "\xc2\r\xa0" "5\t1\r\n" << int(RunResult::Created);
}

void TestUnixFiles::readsFifoToItsEnd()
{
    QFETCH(QByteArray, input);
    QFETCH(int, result);
    const QString path = m_dir->filePath(QStringLiteral("quarnel.txt"));
    const QString output = m_dir->filePath(QStringLiteral("quarnel_adjusted.txt"));
    RunLimits limits;
    limits.lineBuffer = 64;
    limits.wholeLine = 1024;
    ScriptedAnswers answers;
    RunOutcome outcome{RunResult::Created, QString()};
    {
        FifoWriter writer(path, input);
        outcome = adjustLog(path, answers, limits);
    }

    QCOMPARE(int(outcome.result), result);
    QVERIFY(answers.asked.isEmpty());
    if (result == int(RunResult::Created)) {
        QCOMPARE(readCopy(output), referenceCopy(input));
    } else {
        QCOMPARE(statusText(outcome), QStringLiteral("Cannot read file: a line is too long"));
        QCOMPARE(outcome.reason, QStringLiteral("over 1 KiB, the most that is held of a file that can only be read once"));
        QVERIFY(!QFileInfo::exists(output));
    }
    QCOMPARE(testsupport::entries(m_dir->path()).size(), result == int(RunResult::Created) ? 2 : 1);
}

// A FIFO is read as cat reads one: the run waits for its writer, however
// late it comes, and a writer that writes nothing gives an empty copy.
void TestUnixFiles::waitsForTheFifosWriter_data()
{
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("late writer") << kLog;
    QTest::newRow("writer that writes nothing") << QByteArray();
}

void TestUnixFiles::waitsForTheFifosWriter()
{
    QFETCH(QByteArray, written);
    const QString path = m_dir->filePath(QStringLiteral("quarnel.txt"));
    QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    std::signal(SIGPIPE, SIG_IGN);
    // Opens the FIFO a moment after the run, which then waits for it.
    std::thread writer([path, written] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY);
        if (fd >= 0 && !written.isEmpty() && ::write(fd, written.constData(), std::size_t(written.size())) < 0)
            qWarning("cannot write to the FIFO");
        ::close(fd);
    });
    ScriptedAnswers answers;

    const RunOutcome outcome = adjustLog(path, answers);
    writer.join(); // would never end if nobody had opened the FIFO to read

    QCOMPARE(int(outcome.result), int(RunResult::Created));
    QCOMPARE(readCopy(outcome.outputPath), written.isEmpty() ? QByteArray() : kAdjusted);
    // An empty log has no second line: it is asked about, as one line is.
    QCOMPARE(answers.asked.size(), written.isEmpty() ? 1 : 0);
}

void TestUnixFiles::stopsWaitingForAWriterWhenAsked()
{
    const QString path = m_dir->filePath(QStringLiteral("quarnel.txt"));
    QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    // Nobody ever writes: only a stop ends the wait.
    StoppingAnswers answers(3);

    const RunOutcome outcome = adjustLog(path, answers);

    QCOMPARE(int(outcome.result), int(RunResult::Cancelled));
    QVERIFY(answers.stopChecks > 3);
    QCOMPARE(testsupport::entries(m_dir->path()), QStringList(QStringLiteral("quarnel.txt")));
}

// A writer that wrote all and left before the run opened the FIFO (another
// reader kept what it wrote): the run reads it and sees its end, as cat does.
void TestUnixFiles::readsAFifoWhoseWriterLeftFirst()
{
    const QString path = m_dir->filePath(QStringLiteral("quarnel.txt"));
    const QByteArray name = QFile::encodeName(path);
    QCOMPARE(mkfifo(name.constData(), 0600), 0);
    const int keeper = ::open(name.constData(), O_RDONLY | O_NONBLOCK);
    const int writer = ::open(name.constData(), O_WRONLY);
    QVERIFY(keeper >= 0 && writer >= 0);
    QCOMPARE(::write(writer, kLog.constData(), std::size_t(kLog.size())), ssize_t(kLog.size()));
    ::close(writer);
    ScriptedAnswers answers;

    const RunOutcome outcome = adjustLog(path, answers);
    ::close(keeper);

    QCOMPARE(int(outcome.result), int(RunResult::Created));
    QCOMPARE(readCopy(outcome.outputPath), kAdjusted);
}

// A new copy is made as any new file (the process's umask applies); one
// that replaces an earlier copy keeps its permissions.
void TestUnixFiles::copyKeepsTheEarlierCopysPermissions()
{
    const QString path = write(QStringLiteral("quarnel.txt"), kLog);
    const QString output = m_dir->filePath(QStringLiteral("quarnel_adjusted.txt"));
    const mode_t mask = ::umask(022);
    ScriptedAnswers answers;
    RunOutcome outcome = adjustLog(path, answers);
    struct stat status;
    QCOMPARE(::stat(QFile::encodeName(output).constData(), &status), 0);
    QCOMPARE(int(status.st_mode & 07777), 0644);

    QCOMPARE(::chmod(QFile::encodeName(output).constData(), 0640), 0);
    outcome = adjustLog(path, answers);
    ::umask(mask);

    QCOMPARE(int(outcome.result), int(RunResult::Created));
    QCOMPARE(::stat(QFile::encodeName(output).constData(), &status), 0);
    QCOMPARE(int(status.st_mode & 07777), 0640);
    QCOMPARE(readCopy(output), kAdjusted);
}

// Nobody may read a copy who cannot read its log; no copy is ever
// set-user-ID, set-group-ID or sticky, whatever the earlier copy was; and
// root's copy of a user's log is the user's. Rows with an owner of their
// own need root to give the log away.
void TestUnixFiles::copyGivesNoMoreThanTheLog_data()
{
    QTest::addColumn<int>("logMode");
    QTest::addColumn<int>("logOwner");    // uid and gid, -1: the test's own
    QTest::addColumn<int>("earlierMode"); // -1: no earlier copy
    QTest::addColumn<int>("copyMode");

    QTest::newRow("private log") << 0600 << -1 << -1 << 0600;
    QTest::newRow("log for its group") << 0640 << -1 << -1 << 0640;
    QTest::newRow("log for all") << 0644 << -1 << -1 << 0644;
    QTest::newRow("private log, earlier copy for all") << 0600 << -1 << 0644 << 0600;
    QTest::newRow("set-user-ID earlier copy") << 0644 << -1 << 04755 << 0755;
    QTest::newRow("set-group-ID, sticky earlier copy") << 0644 << -1 << 03775 << 0775;
    QTest::newRow("root over a user's private log") << 0600 << 4242 << -1 << 0600;
    QTest::newRow("root over a user's set-user-ID copy") << 0640 << 4242 << 04755 << 0751;
}

void TestUnixFiles::copyGivesNoMoreThanTheLog()
{
    QFETCH(int, logMode);
    QFETCH(int, logOwner);
    QFETCH(int, earlierMode);
    QFETCH(int, copyMode);
    if (logOwner >= 0 && ::geteuid() != 0)
        QSKIP("giving a log to another user needs root");
    const QString path = write(QStringLiteral("quarnel.txt"), kLog);
    const QByteArray log = QFile::encodeName(path);
    const QByteArray output = QFile::encodeName(m_dir->filePath(QStringLiteral("quarnel_adjusted.txt")));
    QCOMPARE(::chmod(log.constData(), mode_t(logMode)), 0);
    if (logOwner >= 0)
        QCOMPARE(::chown(log.constData(), uid_t(logOwner), gid_t(logOwner)), 0);
    if (earlierMode >= 0) {
        write(QStringLiteral("quarnel_adjusted.txt"), "earlier");
        QCOMPARE(::chmod(output.constData(), mode_t(earlierMode)), 0);
    }
    const mode_t mask = ::umask(022);
    ScriptedAnswers answers;

    const RunOutcome outcome = adjustLog(path, answers);
    ::umask(mask);

    QCOMPARE(int(outcome.result), int(RunResult::Created));
    struct stat status;
    QCOMPARE(::stat(output.constData(), &status), 0);
    QCOMPARE(int(status.st_mode & 07777), copyMode);
    QCOMPARE(int(status.st_uid), logOwner >= 0 ? logOwner : int(::geteuid()));
    if (logOwner >= 0)
        QCOMPARE(int(status.st_gid), logOwner);
    QCOMPARE(readCopy(outcome.outputPath), kAdjusted);
}

// A link at the copy's place is replaced only as the copy takes its place:
// a run that ends without a copy leaves it, and where it leads, as it was.
void TestUnixFiles::failedRunKeepsTheLinkAtTheCopysPlace()
{
    const QString path = write(QStringLiteral("quarnel.txt"), "not\na log\n");
    const QString target = write(QStringLiteral("notes.txt"), "notes");
    const QString output = m_dir->filePath(QStringLiteral("quarnel_adjusted.txt"));
    QVERIFY(QFile::link(target, output));
    ScriptedAnswers answers;
    answers.proceed = false;

    const RunOutcome outcome = adjustLog(path, answers);

    QCOMPARE(int(outcome.result), int(RunResult::AbortedAtHeader));
    QCOMPARE(QFileInfo(output).symLinkTarget(), target);
    QCOMPARE(readBytes(target), QByteArray("notes"));
    QCOMPARE(testsupport::entries(m_dir->path()),
             QStringList({QStringLiteral("notes.txt"), QStringLiteral("quarnel.txt"),
                          QStringLiteral("quarnel_adjusted.txt")}));
}

// Any copy whose name fits its file system is made, and made again in the
// place of the first: the file it is written in beside it has a short name
// of its own. A copy whose name cannot be is refused before the log is read.
void TestUnixFiles::longNames_data()
{
    QTest::addColumn<int>("nameBytes"); // the log's
    QTest::addColumn<bool>("made");
    QTest::newRow("copy's name just fits") << 246 << true;
    QTest::newRow("copy's name one too long") << 247 << false;
    QTest::newRow("log's name as long as can be") << 255 << false;
}

void TestUnixFiles::longNames()
{
    QFETCH(int, nameBytes);
    QFETCH(bool, made);
    const QString name = QString(nameBytes - 4, QLatin1Char('q')) + QStringLiteral(".txt");
    const QString path = write(name, kLog);

    for (int run = 0; run < 2; ++run) {
        StoppingAnswers answers(1 << 30);
        const RunOutcome outcome = adjustLog(path, answers);
        if (made) {
            QCOMPARE(int(outcome.result), int(RunResult::Created));
            QCOMPARE(readCopy(outcome.outputPath), kAdjusted);
            QCOMPARE(answers.asked.size(), run); // the second time, the first copy is there
        } else {
            QCOMPARE(int(outcome.result), int(RunResult::OutputUnopenable));
            QCOMPARE(outcome.reason, qt_error_string(ENAMETOOLONG));
            QCOMPARE(answers.stopChecks, 0); // no byte of the log read
        }
    }
    QCOMPARE(testsupport::entries(m_dir->path()).size(), made ? 2 : 1);
}

// A file system that keeps no permissions (exFAT through FUSE, which says
// "Function not implemented" to a change of them) is no reason to fail: a
// copy is made there, and made again in the place of the first.
void TestUnixFiles::fileSystemWithoutPermissions()
{
    const testsupport::ExfatMount stick;
    if (!stick.problem().isEmpty())
        QSKIP(qPrintable(stick.problem()));
    const QString path = stick.path() + QStringLiteral("/quarnel.txt");
    QVERIFY(writeBytes(path, kLog));

    for (int run = 0; run < 2; ++run) {
        ScriptedAnswers answers;
        const RunOutcome outcome = adjustLog(path, answers);
        QVERIFY2(outcome.result == RunResult::Created, qPrintable(statusText(outcome) + outcome.reason));
        QCOMPARE(readCopy(outcome.outputPath), kAdjusted);
        QCOMPARE(answers.asked.size(), run);
    }
    QCOMPARE(testsupport::entries(stick.path()),
             QStringList({QStringLiteral("quarnel.txt"), QStringLiteral("quarnel_adjusted.txt")}));
}

// A name that leads to a device, to a pipe that is no FIFO in a folder or to
// the program's own standard input has nowhere for its copy: refused, with
// a pointer to "-", and nothing is made in /dev or /proc, not even by root.
void TestUnixFiles::refusesNamesWithNoFolderForACopy_data()
{
    QTest::addColumn<QString>("name");      // %1: a pipe's read end
    QTest::addColumn<QString>("standardInput"); // "pipe", "file" or "" (as it is)
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("reason");    // the start of it; empty: any (no terminal to open)
    QTest::addColumn<QString>("neverMade"); // a copy that must not appear

    const int unopenable = int(RunResult::InputUnopenable), noCopy = int(RunResult::OutputUnopenable);
    QTest::newRow("device") << "/dev/null" << "" << unopenable << "it is a device, not a file" << "/dev/_adjustednull";
    // A device too where there is a terminal; else it cannot be opened.
    QTest::newRow("terminal") << "/dev/tty" << "" << unopenable << "" << "/dev/_adjustedtty";
    QTest::newRow("standard input, a pipe") << "/dev/stdin" << "pipe" << unopenable
                                            << "it is this program's own standard input" << "/dev/s_adjustedtdin";
    QTest::newRow("standard input by its number") << "/proc/self/fd/0" << "pipe" << unopenable
                                                  << "it is this program's own standard input" << "";
    QTest::newRow("standard input, a file") << "/dev/stdin" << "file" << noCopy << "its copy would be made in /dev"
                                            << "/dev/s_adjustedtdin";
    QTest::newRow("a pipe without a name") << "/proc/self/fd/%1" << "" << unopenable
                                           << "it is a pipe, not a file in a folder" << "";
}

void TestUnixFiles::refusesNamesWithNoFolderForACopy()
{
    QFETCH(QString, name);
    QFETCH(QString, standardInput);
    QFETCH(int, result);
    QFETCH(QString, reason);
    QFETCH(QString, neverMade);
    int pipeEnds[2];
    QCOMPARE(::pipe(pipeEnds), 0);
    if (name.contains(QLatin1String("%1")))
        name = name.arg(pipeEnds[0]);
    // Standard input as the row wants it, given back however the test ends.
    const int savedInput = ::dup(STDIN_FILENO);
    const std::unique_ptr<const int, void (*)(const int *)> restore(&savedInput, [](const int *saved) {
        ::dup2(*saved, STDIN_FILENO);
        ::close(*saved);
    });
    if (standardInput == QLatin1String("pipe"))
        QCOMPARE(::dup2(pipeEnds[0], STDIN_FILENO), STDIN_FILENO);
    if (standardInput == QLatin1String("file")) {
        const int log = ::open(QFile::encodeName(write(QStringLiteral("log.txt"), kLog)).constData(), O_RDONLY);
        QCOMPARE(::dup2(log, STDIN_FILENO), STDIN_FILENO);
        ::close(log);
    }
    ScriptedAnswers answers;

    const RunOutcome outcome = adjustLog(name, answers);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);

    QCOMPARE(int(outcome.result), result);
    if (!reason.isEmpty()) {
        QVERIFY2(outcome.reason.startsWith(reason), qPrintable(outcome.reason));
        QVERIFY2(outcome.reason.endsWith(QLatin1String("; to adjust standard input, give - as the file")),
                 qPrintable(outcome.reason));
    }
    QVERIFY(answers.asked.isEmpty());
    if (!neverMade.isEmpty())
        QVERIFY(!QFileInfo::exists(neverMade) && !QFileInfo(neverMade).isSymLink());
}

QTEST_GUILESS_MAIN(TestUnixFiles)
#include "tst_unixfiles.moc"
