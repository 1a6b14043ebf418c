// The file-level run: every outcome, what is on disk afterwards, and that the
// input is never touched.

#include "adjustmentrun.h"
#include "linerule.h"
#include "testsupport.h"

#include <QtTest>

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
using testsupport::readBytes;
using testsupport::writeBytes;

namespace {

const QByteArray kLog = "Halcyra recorder\nConditions log\nDate\tTemperature\tHumidity\n"
                        "2015-10-27 10:00\t20\t55\t1013\n";
const QByteArray kAdjusted = "Halcyra recorder\nConditions log\nDate\tTemperature\tHumidity\n"
                             "2015-10-27 10:00\t16.1\t55\n";

class ScriptedAnswers : public AdjustmentQuestions
{
public:
    bool replace = true;
    bool proceed = true;
    QStringList asked;

    bool replaceExistingCopy(const QString &outputPath) override
    {
        asked << QLatin1String("replace ") + outputPath;
        return replace;
    }
    bool adjustUnrecognisedFile(const QString &inputPath) override
    {
        asked << QLatin1String("proceed ") + inputPath;
        return proceed;
    }
};

// The copy by the rule's plainest form: carriage returns dropped, split at
// line feeds, each line through adjustLine(). `plain` is an ASCII-compatible
// log without a byte-order mark.
QByteArray referenceCopy(QByteArray plain)
{
    plain.replace('\r', QByteArray());
    QList<QByteArray> lines = plain.split('\n');
    if (plain.endsWith('\n'))
        lines.removeLast();
    QByteArray out;
    for (const QByteArray &line : lines)
        out += adjustLine(QString::fromLatin1(line.constData(), line.size())).toLatin1();
    return out;
}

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

class TestAdjustmentRun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void adjustedPath_data();
    void adjustedPath();
    void writesCopyOfFixture();
    void transformsFileBytes_data();
    void transformsFileBytes();
    void headerCheck_data();
    void headerCheck();
    void replacingExistingCopy_data();
    void replacingExistingCopy();
    void inputNeverModified_data();
    void inputNeverModified();
    void missingInput();
    void readErrorIsReported();
    void writeErrorLeavesNoPartialCopy_data();
    void writeErrorLeavesNoPartialCopy();
    void sendsEachLineToDebugChannel();
    void linesOfAnyLength_data();
    void linesOfAnyLength();
    void readsFifoToItsEnd_data();
    void readsFifoToItsEnd();
    void specialFilesAsInput_data();
    void specialFilesAsInput();

private:
    QString write(const QString &name, const QByteArray &bytes);
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestAdjustmentRun::initTestCase()
{
    testsupport::pinLocale();
    // Thousands of written lines would drown the test log.
    QLoggingCategory::setFilterRules(QStringLiteral("quarnel.lines.debug=false"));
}

void TestAdjustmentRun::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

QString TestAdjustmentRun::write(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir->filePath(name);
    if (!writeBytes(path, bytes))
        qFatal("cannot write %s", qPrintable(path));
    return path;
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
    QCOMPARE(statusText(outcome), QLatin1String("Created file ") + output);
    QCOMPARE(readBytes(output), readBytes(testsupport::fixture("quarnel_expected.txt")));
    QCOMPARE(readBytes(input), before);
    QVERIFY(answers.asked.isEmpty());
    QCOMPARE(testsupport::entries(m_dir->path()),
             QStringList({QStringLiteral("quarnel.txt"), QStringLiteral("quarnel_adjusted.txt")}));
}

void TestAdjustmentRun::transformsFileBytes_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output");

    const QByteArray head = "h\nConditions log\n";
    QTest::newRow("empty file") << QByteArray() << QByteArray();
    QTest::newRow("CRLF") << QByteArray("h\r\nConditions log\r\n2\t20\t5\r\n\r\n")
                          << QByteArray(head + "2\t16.1\t5\n");
    QTest::newRow("stray carriage return") << QByteArray(head + "a\rb\n") << QByteArray(head + "ab\n");
    // Carriage returns after the last line feed are no line, so no header.
    QTest::newRow("only carriage returns") << QByteArray("\r\r") << QByteArray();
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
    QCOMPARE(readBytes(outcome.outputPath), output);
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
        QCOMPARE(readBytes(outcome.outputPath), output);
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
    QCOMPARE(readBytes(output), copy);
    QCOMPARE(readBytes(path), input);
    QCOMPARE(testsupport::entries(m_dir->path()).size(), 2); // no temporary file left
    if (!replace)
        QCOMPARE(statusText(outcome), QString());
}

void TestAdjustmentRun::inputNeverModified_data()
{
    QTest::addColumn<QString>("occupant");
    QTest::newRow("symbolic link to the input") << "symlink";
    QTest::newRow("hard link to the input") << "hardlink";
    QTest::newRow("dangling symbolic link") << "dangling";
    QTest::newRow("directory") << "directory";
    QTest::newRow("read-only file") << "readonly";
    // Replaced, never written into: writing into a FIFO would block.
    QTest::newRow("FIFO") << "fifo";
    QTest::newRow("socket") << "socket";
}

void TestAdjustmentRun::inputNeverModified()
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
    else if (occupant == QLatin1String("directory"))
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("quarnel_adjusted.txt")));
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
    if (occupant == QLatin1String("directory")) {
        QCOMPARE(int(outcome.result), int(RunResult::OutputUnopenable));
        QCOMPARE(statusText(outcome), QStringLiteral("Cannot open output file"));
        QCOMPARE(outcome.reason, QStringLiteral("a folder of that name is in the way"));
        QVERIFY(result.isDir());
    } else if (occupant == QLatin1String("readonly") && outcome.result != RunResult::Created) {
        // Without the right to replace it (not root), the copy stays as it was.
        QCOMPARE(int(outcome.result), int(RunResult::OutputUnopenable));
        QCOMPARE(readBytes(output), QByteArray("earlier"));
    } else {
        QCOMPARE(int(outcome.result), int(RunResult::Created));
        QVERIFY(!result.isSymLink());
        QVERIFY(result.isFile());
        QCOMPARE(readBytes(output), kAdjusted);
    }
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("gone.txt"))));
}

void TestAdjustmentRun::missingInput()
{
    ScriptedAnswers answers;
    const RunOutcome outcome = adjustLog(m_dir->filePath(QStringLiteral("absent.txt")), answers);
    QCOMPARE(int(outcome.result), int(RunResult::InputUnopenable));
    QCOMPARE(statusText(outcome), QStringLiteral("Cannot open file"));
    QVERIFY(testsupport::entries(m_dir->path()).isEmpty());
}

void TestAdjustmentRun::readErrorIsReported()
{
    // Reading a process's memory at offset 0 fails with an I/O error.
    const QString path = m_dir->filePath(QStringLiteral("quarnel.txt"));
    QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), path));
    const QString output = write(QStringLiteral("quarnel_adjusted.txt"), "earlier");
    ScriptedAnswers answers;

    const RunOutcome outcome = adjustLog(path, answers);

    QCOMPARE(int(outcome.result), int(RunResult::ReadFailed));
    QCOMPARE(statusText(outcome), QStringLiteral("Cannot read file"));
    QCOMPARE(readBytes(output), QByteArray("earlier"));
    QCOMPARE(testsupport::entries(m_dir->path()).size(), 2);
}

void TestAdjustmentRun::writeErrorLeavesNoPartialCopy_data()
{
    QTest::addColumn<QString>("cause");
    QTest::newRow("file size limit") << "limit";
    QTest::newRow("full disk") << "tmpfs";
}

void TestAdjustmentRun::writeErrorLeavesNoPartialCopy()
{
    QFETCH(QString, cause);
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
    QCOMPARE(statusText(outcome), QStringLiteral("Cannot write output file"));
    QCOMPARE(readBytes(output), QByteArray("earlier"));
    QCOMPARE(readBytes(path), log);
    QCOMPARE(testsupport::entries(dir),
             QStringList({QStringLiteral("quarnel.txt"), QStringLiteral("quarnel_adjusted.txt")}));
}

namespace {
QStringList g_messages;
void collectMessage(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    if (qstrcmp(context.category, "quarnel.lines") == 0)
        g_messages << message;
}
} // namespace

void TestAdjustmentRun::sendsEachLineToDebugChannel()
{
    const QString path = write(QStringLiteral("quarnel.txt"), "h\nConditions log\n\n2\t20\t5\t6\n");
    ScriptedAnswers answers;
    g_messages.clear();
    QLoggingCategory::setFilterRules(QStringLiteral("quarnel.lines.debug=true"));
    const QtMessageHandler previous = qInstallMessageHandler(collectMessage);
    const RunOutcome outcome = adjustLog(path, answers);
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QStringLiteral("quarnel.lines.debug=false"));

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
    QTest::newRow("carriage returns to the end") << QByteArray(100000, '\r') << QByteArray(100000, '\r') << false;
    const QByteArray marked = head + "2\t20\t" + many + "\t7\n";
    QTest::newRow("UTF-8 mark") << "\xef\xbb\xbf" + marked << marked << false;
    QTest::newRow("UTF-16, read once") << testsupport::wideText(QString::fromLatin1(marked), 2, true)
                                       << marked << false;
    // The buffer grows for the data line and shrinks again after it.
    const QByteArray grownAndShrunk = marked + many + "\n2\t20\t5\n";
    QTest::newRow("UTF-16, long lines of both kinds")
        << testsupport::wideText(QString::fromLatin1(grownAndShrunk), 2, true) << grownAndShrunk << false;
}

void TestAdjustmentRun::linesOfAnyLength()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, plain);
    QFETCH(bool, foreign);
    const QString path = write(QStringLiteral("quarnel.txt"), input);
    const QByteArray expected = referenceCopy(plain);

    // Tiny buffers reach the paths of the largest lines with small files.
    for (const qint64 lineBuffer : {qint64(8), qint64(4096), RunLimits().lineBuffer}) {
        ScriptedAnswers answers;
        RunLimits limits;
        limits.lineBuffer = lineBuffer;

        const RunOutcome outcome = adjustLog(path, answers, limits);

        QCOMPARE(int(outcome.result), int(RunResult::Created));
        QCOMPARE(answers.asked, foreign ? QStringList(QLatin1String("proceed ") + path) : QStringList());
        const QByteArray copy = readBytes(outcome.outputPath);
        if (copy != expected) {
            const qint64 at = std::mismatch(copy.begin(), copy.end(), expected.begin(), expected.end()).first - copy.begin();
            QFAIL(qPrintable(QStringLiteral("buffer %1: the copy differs at byte %2 of %3 (%4 expected)")
                                 .arg(lineBuffer).arg(at).arg(copy.size()).arg(expected.size())));
        }
        QCOMPARE(readBytes(path), input);
        QVERIFY(QFile::remove(outcome.outputPath));
    }
}

void TestAdjustmentRun::readsFifoToItsEnd_data()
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
}

void TestAdjustmentRun::readsFifoToItsEnd()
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
        QCOMPARE(readBytes(output), referenceCopy(input));
    } else {
        QCOMPARE(statusText(outcome), QStringLiteral("Cannot read file: a line is too long"));
        QCOMPARE(outcome.reason, QStringLiteral("over 1 KiB, the most that is held of a file that can only be read once"));
        QVERIFY(!QFileInfo::exists(output));
    }
    QCOMPARE(testsupport::entries(m_dir->path()).size(), result == int(RunResult::Created) ? 2 : 1);
}

void TestAdjustmentRun::specialFilesAsInput_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("result");
    QTest::newRow("directory") << "directory" << int(RunResult::InputUnopenable);
    // Nobody writes to it: it reads as an empty log instead of waiting for ever.
    QTest::newRow("FIFO without a writer") << "fifo" << int(RunResult::Created);
}

void TestAdjustmentRun::specialFilesAsInput()
{
    QFETCH(QString, kind);
    QFETCH(int, result);
    const QString path = m_dir->filePath(QStringLiteral("quarnel.txt"));
    if (kind == QLatin1String("directory"))
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("quarnel.txt")));
    else
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    ScriptedAnswers answers;

    const RunOutcome outcome = adjustLog(path, answers);

    QCOMPARE(int(outcome.result), result);
    if (outcome.result == RunResult::Created)
        QCOMPARE(readBytes(outcome.outputPath), QByteArray());
    else
        QCOMPARE(statusText(outcome), QStringLiteral("Cannot open file"));
}

QTEST_GUILESS_MAIN(TestAdjustmentRun)
#include "tst_adjustmentrun.moc"
