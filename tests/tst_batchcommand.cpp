// quarnel-adjust as a user runs it: copies, refusals, messages and exit codes.

#include "runsupport.h"
#include "testsupport.h"

#include <QtTest>

#include <csignal>
#include <cstdio>

#include "batch.h"
#include "exfatmount.h"
#include "foldersyncs.h"

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>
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

// Whether this build runs under the sanitizers, as the batch command does.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

#ifdef Q_OS_UNIX
// Runs the batch command with its standard output on `output` and SIGPIPE
// ignored, as services run it; its exit status and standard error.
Result runBatchInto(int output, const QStringList &arguments, const QString &errors)
{
    QList<QByteArray> words = {QByteArray(QUARNEL_BATCH_COMMAND)};
    for (const QString &argument : arguments)
        words << QFile::encodeName(argument);
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const QByteArray errorFile = QFile::encodeName(errors);
    Result result;
    const pid_t child = ::fork();
    if (child == 0) {
        std::signal(SIGPIPE, SIG_IGN);
        const int error = ::open(errorFile.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(output, STDOUT_FILENO);
        ::dup2(error, STDERR_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return result;
    result.exitCode = WEXITSTATUS(status);
    result.err = QString::fromLocal8Bit(testsupport::readBytes(errors));
    return result;
}
#endif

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
    void copiesAreNotAdjustedAgain();
    void helpAsThePlatformAsks();
    void namesInEveryScript();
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
    void reportThatCannotBeWritten_data();
    void reportThatCannotBeWritten();
    void oneLinePerFileWhateverItsName();
    void keepsAFileThatCameWhileTheLogWasRead();
    void namesWithoutCaseAreOneFile();
    void sameOutcomeOnAStickWhateverTheCase();
    void foldersSyncedSayWhatFailed();
    void reportsACopyOnceItsNameIsOnDisk_data();
    void reportsACopyOnceItsNameIsOnDisk();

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

// A second run over the same files (the shell's *.txt) takes the first
// run's copies too: they are skipped, with a word and a failing status,
// unless --adjust-copies asks for them; the letter case of the name does
// not matter.
void TestBatchCommand::copiesAreNotAdjustedAgain()
{
    QVERIFY(runBatch({m_log}).exitCode == 0);
    const QByteArray copy = testsupport::readCopy(m_copy);
    const QString shouting = m_dir->filePath(QStringLiteral("OTHER_ADJUSTED.TXT"));
    QVERIFY(QFile::copy(m_copy, shouting));

    const Result again = runBatch({QStringLiteral("-f"), m_log, m_copy, shouting});
    QCOMPARE(again.exitCode, 1);
    QCOMPARE(again.out, QStringLiteral("Created file %1\n").arg(QDir::toNativeSeparators(m_copy)));
    QCOMPARE(again.err, QStringLiteral("quarnel-adjust: %1: looks like an adjusted copy; skipped (--adjust-copies "
                                       "adjusts it)\nquarnel-adjust: %2: looks like an adjusted copy; skipped "
                                       "(--adjust-copies adjusts it)\n")
                            .arg(QDir::toNativeSeparators(m_copy), QDir::toNativeSeparators(shouting)));
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("quarnel_adjusted_adjusted.txt"))));
    QCOMPARE(testsupport::readCopy(m_copy), copy);

    const Result asked = runBatch({QStringLiteral("--adjust-copies"), m_copy});
    QCOMPARE(asked.exitCode, 0);
    QVERIFY(QFileInfo::exists(m_dir->filePath(QStringLiteral("quarnel_adjusted_adjusted.txt"))));
}

// "/?" asks for help on Windows, as --help does; elsewhere it names a file.
void TestBatchCommand::helpAsThePlatformAsks()
{
    const Result help = runBatch({QStringLiteral("--help")});
    QCOMPARE(help.exitCode, 0);
    const Result asked = runBatch({QStringLiteral("/?")});
#ifdef Q_OS_WIN
    QCOMPARE(asked.exitCode, 0);
    QCOMPARE(asked.out, help.out);
#else
    QCOMPARE(asked.exitCode, 1);
    QVERIFY2(asked.out.isEmpty() && asked.err.startsWith(QLatin1String("quarnel-adjust: /?: ")), qPrintable(asked.err));
#endif
}

// Names in any script come out as they are through a pipe (UTF-8, on
// Windows too, whose code page has no place for most of them).
void TestBatchCommand::namesInEveryScript()
{
    const QDir dir(m_dir->path());
    QStringList logs;
    QByteArray expected;
    for (const QString &folder : {QStringLiteral("\u65e5\u672c"), QStringLiteral("\u0141\u00f3d\u017a")}) {
        QVERIFY(dir.mkdir(folder));
        logs << dir.filePath(folder + QStringLiteral("/quarnel.txt"));
        QVERIFY(QFile::copy(m_log, logs.last()));
        expected += (QStringLiteral("Created file ")
                     + QDir::toNativeSeparators(dir.filePath(folder + QStringLiteral("/quarnel_adjusted.txt"))))
                        .toUtf8();
        expected += "\n";
    }
    QProcess process;
    process.start(QStringLiteral(QUARNEL_BATCH_COMMAND), logs);
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(process.readAllStandardOutput().replace("\r\n", "\n"), expected);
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
    // An empty log (a copy cut short) has no second line, as one line has none.
    QTest::newRow("empty log refused") << "empty" << QStringList() << 1 << "--skip-header-check adjusts it anyway";
    QTest::newRow("empty log adjusted") << "empty" << QStringList{"--skip-header-check"} << 0 << "";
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
        QVERIFY(writeBytes(m_log, situation == QLatin1String("empty") ? QByteArray() : kForeign));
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
    // The name as the system's encoding reads it, with U+FFFD for the byte,
    // is another file's, which must not be taken for it.
    const QString lookalike = m_dir->filePath(QStringLiteral("caf\ufffd.txt"));
    QVERIFY(writeBytes(lookalike, log));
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
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("caf\ufffd_adjusted.txt"))));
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
    // Most likely a file's name: one option named, and how to give the name.
    QTest::newRow("name that starts with a dash") << QStringList{"-x.txt"} << 2 << ""
                                                  << "quarnel-adjust: unknown option 'x'\nTo adjust a file whose "
                                                     "name starts with '-', put -- before it: quarnel-adjust -- -x.txt";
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

    // A long path names a file, whatever it holds; [ and ] are letters.
    const Result longPath = runBatch({QLatin1String("\\\\?\\") + QDir::toNativeSeparators(m_log)});
    QCOMPARE(longPath.exitCode, 0);
    QCOMPARE(longPath.out, QStringLiteral("Created file %1\n").arg(QDir::toNativeSeparators(m_copy)));
    QVERIFY(QFile::copy(m_log, dir.filePath(QStringLiteral("site[1].txt"))));
    QVERIFY(QFile::copy(m_log, dir.filePath(QStringLiteral("site1.txt"))));
    const Result brackets = runBatch({root + QLatin1String("\\site[1]*.txt")});
    QCOMPARE(brackets.out, QStringLiteral("Created file %1\\site[1]_adjusted.txt\n").arg(root));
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
        << QStringList{"link d/f_adjusted.txt g.txt"} << QStringList{"-f", "--adjust-copies", "d/f.txt", "d/f_adjusted.txt"} << 0
        << QStringList{"d/f_adjusted.txt=1:d/f.txt", "d/f_adjusted_adjusted.txt=2:d/f.txt", "d/g.txt=0:d/g.txt"};
    QTest::newRow(".. after a linked folder")
        << QStringList{"link Lsub d/sub"} << QStringList{"-f", "--adjust-copies", "d/f.txt", "Lsub/../f_adjusted.txt"} << 0
        << QStringList{"d/f_adjusted_adjusted.txt=2:d/f.txt"};
    QTest::newRow(".. after a linked folder, an earlier copy there")
        << QStringList{"link Lsub d/sub", "earlier d/f_adjusted.txt"}
        << QStringList{"-f", "--adjust-copies", "d/f.txt", "Lsub/../f_adjusted.txt"} << 0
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
    QVERIFY(process.waitForFinished(60000));

    QCOMPARE(process.exitStatus(), QProcess::CrashExit); // ended by the signal, as it would without a handler
    QStringList reported = QString::fromLocal8Bit(readBytes(report)).split(QLatin1Char('\n'));
    reported.removeAll(QString());
    reported.replaceInStrings(QStringLiteral("Created file ") + dir.path() + QLatin1Char('/'), QString());
    QStringList made = dir.entryList({QStringLiteral("*_adjusted.txt")}, QDir::Files, QDir::Name);
    QCOMPARE(made, reported);
    QVERIFY2(made.size() == 10, qPrintable(made.join(QLatin1Char(' ')) + QLatin1String(" | ")
                                           + QString::fromLocal8Bit(readBytes(m_dir->filePath(QStringLiteral("errors.txt"))))));
    if (signal != SIGKILL) // which cannot be caught, so the copies in hand stay half made
        QCOMPARE(dir.entryList({QStringLiteral(".quarnel-*")}, QDir::Files | QDir::Hidden), QStringList());
#endif
}

// A report that cannot be written is an error, as coreutils has it: the
// batch stops, says so, and ends with status 1.
void TestBatchCommand::reportThatCannotBeWritten_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("cause");
#ifdef Q_OS_UNIX
    QTest::newRow("full disk") << "/dev/full" << qt_error_string(ENOSPC);
    QTest::newRow("reader gone, SIGPIPE ignored") << "pipe" << qt_error_string(EPIPE);
#endif
}

void TestBatchCommand::reportThatCannotBeWritten()
{
#ifndef Q_OS_UNIX
    QSKIP("a full device and an ignored SIGPIPE are Unix matters");
#else
    QFETCH(QString, output);
    QFETCH(QString, cause);
    int fd = -1;
    if (output == QLatin1String("pipe")) {
        int ends[2];
        QCOMPARE(::pipe(ends), 0);
        ::close(ends[0]); // nobody reads what is written
        fd = ends[1];
    } else {
        fd = ::open(QFile::encodeName(output).constData(), O_WRONLY);
    }
    QVERIFY(fd >= 0);
    QStringList logs;
    for (int i = 0; i < 3; ++i) {
        logs << m_dir->filePath(QStringLiteral("log%1.txt").arg(i));
        QVERIFY(writeBytes(logs.last(), kLog));
    }

    const Result result = runBatchInto(fd, logs, m_dir->filePath(QStringLiteral("errors.txt")));
    ::close(fd);

    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.err, program() + QLatin1String("write error: ") + cause + QLatin1Char('\n'));
#endif
}

// A name that holds a line feed is quoted as coreutils quotes it, so that
// one file is one line of the report.
void TestBatchCommand::oneLinePerFileWhateverItsName()
{
#ifndef Q_OS_UNIX
    QSKIP("Windows names hold no control characters");
#else
    const QString odd = m_dir->filePath(QStringLiteral("a\nb.txt"));
    QVERIFY(writeBytes(odd, kLog));
    QVERIFY(writeBytes(m_dir->filePath(QStringLiteral("c\td.txt")), kForeign));
    QProcess process;
    process.setWorkingDirectory(m_dir->path());
    process.start(QStringLiteral(QUARNEL_BATCH_COMMAND),
                  {QStringLiteral("a\nb.txt"), QStringLiteral("c\td.txt"), QStringLiteral("it's\n.txt")});
    QVERIFY(process.waitForFinished(30000));

    QCOMPARE(process.exitCode(), 1);
    QCOMPARE(QString::fromLocal8Bit(process.readAllStandardOutput()),
             QStringLiteral("Created file 'a'$'\\n''b_adjusted.txt'\n"));
    const QStringList errors = QString::fromLocal8Bit(process.readAllStandardError()).split(QLatin1Char('\n'));
    QCOMPARE(errors.size(), 3);
    QVERIFY2(errors.at(0).startsWith(program() + QStringLiteral("'c'$'\\t''d.txt': the second line")),
             qPrintable(errors.at(0)));
    QVERIFY2(errors.at(1).startsWith(program() + QStringLiteral("'it'\\''s'$'\\n''.txt': Cannot open file")),
             qPrintable(errors.at(1)));
    QCOMPARE(readBytes(m_dir->filePath(QStringLiteral("a\nb_adjusted.txt"))), kCopy);
#endif
}

// Notes saved under the copy's name while the log is read were never
// agreed to be replaced: they stay, and the batch says so. The log is a
// FIFO, so that the notes come while it is being read.
void TestBatchCommand::keepsAFileThatCameWhileTheLogWasRead()
{
#ifndef Q_OS_UNIX
    QSKIP("a log that comes slowly through a FIFO is a Unix matter");
#else
    const QString log = m_dir->filePath(QStringLiteral("f.txt"));
    const QString copy = m_dir->filePath(QStringLiteral("f_adjusted.txt"));
    QCOMPARE(mkfifo(QFile::encodeName(log).constData(), 0600), 0);
    QProcess process;
    process.start(QStringLiteral(QUARNEL_BATCH_COMMAND), {log});
    QVERIFY(process.waitForStarted());
    const int fifo = ::open(QFile::encodeName(log).constData(), O_WRONLY); // once the batch has it open
    QVERIFY(fifo >= 0);
    std::signal(SIGPIPE, SIG_IGN);
    const QByteArray head = kLog.left(kLog.indexOf("2015"));
    QCOMPARE(::write(fifo, head.constData(), std::size_t(head.size())), ssize_t(head.size()));
    // Read, so the batch looked at the copy's place before it.
    QTRY_VERIFY_WITH_TIMEOUT([fifo] {
        int waiting = -1;
        return ::ioctl(fifo, FIONREAD, &waiting) == 0 && waiting == 0;
    }(), 30000);
    QVERIFY(writeBytes(copy, "notes"));
    const QByteArray rest = kLog.mid(head.size());
    QCOMPARE(::write(fifo, rest.constData(), std::size_t(rest.size())), ssize_t(rest.size()));
    ::close(fifo);
    QVERIFY(process.waitForFinished(30000));

    QCOMPARE(process.exitCode(), 1);
    QCOMPARE(QString::fromLocal8Bit(process.readAllStandardOutput()), QString());
    QCOMPARE(QString::fromLocal8Bit(process.readAllStandardError()),
             program() + log + QStringLiteral(": ") + copy
                 + QStringLiteral(" appeared while the copy was made; it was left as it is\n"));
    QCOMPARE(readBytes(copy), QByteArray("notes"));
    QCOMPARE(testsupport::entries(m_dir->path()),
             QStringList({QStringLiteral("f.txt"), QStringLiteral("f_adjusted.txt"), QStringLiteral("quarnel.txt")}));
#endif
}

// Names that differ only in case may be one file (every folder on Windows,
// a FAT stick or a casefolded folder on Linux): the batch's keys take them
// as one, as the log, as its copy, and as a log named as another's copy;
// other names stay apart.
void TestBatchCommand::namesWithoutCaseAreOneFile()
{
    quarnel::TouchedPaths paths;
    const QString folder = m_dir->path();
    const QVector<quarnel::FileKey> upper = paths.of(folder + QStringLiteral("/Quarnel.txt"));
    const QVector<quarnel::FileKey> lower = paths.of(folder + QStringLiteral("/quarnel.txt"));
    const QVector<quarnel::FileKey> copy = paths.of(folder + QStringLiteral("/QUARNEL_ADJUSTED.TXT"));
    const QVector<quarnel::FileKey> other = paths.of(folder + QStringLiteral("/quarnel2.txt"));

    QCOMPARE(upper.size(), 2); // its copy, then itself
    QCOMPARE(upper.at(1), lower.at(1));
    QCOMPARE(upper.at(0), lower.at(0));
    QCOMPARE(copy.at(1), lower.at(0));
    QVERIFY(other.at(1) != lower.at(1) && other.at(0) != lower.at(0));
}

// On a stick that takes names without their case, two names of one log
// give the same report at every number of jobs.
void TestBatchCommand::sameOutcomeOnAStickWhateverTheCase()
{
#ifndef Q_OS_UNIX
    QSKIP("every Windows folder is covered by the keys' own test");
#else
    const testsupport::ExfatMount stick;
    if (!stick.problem().isEmpty())
        QSKIP(qPrintable(stick.problem()));
    const QString upper = stick.path() + QStringLiteral("/Quarnel.txt");
    const QString lower = stick.path() + QStringLiteral("/quarnel.txt");
    QVERIFY(writeBytes(lower, bigLog()));

    QStringList reports;
    for (const char *jobs : {"1", "4"}) {
        QFile::remove(stick.path() + QStringLiteral("/quarnel_adjusted.txt"));
        const Result result = runBatch({QStringLiteral("-j"), QLatin1String(jobs), upper, lower});
        QCOMPARE(result.exitCode, 1);
        reports << result.out + result.err;
    }
    QCOMPARE(reports.at(1), reports.at(0));
    QVERIFY2(reports.at(0).contains(QLatin1String("already exists; --force replaces it")), qPrintable(reports.at(0)));
#endif
}

// Each folder's sync says how it went, in the order asked, turn after turn.
void TestBatchCommand::foldersSyncedSayWhatFailed()
{
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("b")));
    const QStringList paths = {m_dir->filePath(QStringLiteral("a_adjusted.txt")),
                               m_dir->filePath(QStringLiteral("missing/a_adjusted.txt")),
                               m_dir->filePath(QStringLiteral("b/a_adjusted.txt"))};
    quarnel::FolderSyncs syncs(2);
    for (int turn = 0; turn < 3; ++turn) {
        const QStringList problems = syncs.syncAll(paths);
        QCOMPARE(problems.size(), 3);
        QCOMPARE(problems.at(0), QString());
#ifdef Q_OS_UNIX
        QCOMPARE(problems.at(1), qt_error_string(ENOENT));
#else
        QCOMPARE(problems.at(1), QString()); // Windows writes names through: nothing to sync
#endif
        QCOMPARE(problems.at(2), QString());
    }
}

// "Created" is said of a copy only once its name is on disk: the copy is
// named, then its folder is synced, then the line is written, in that order
// of calls to the system, on the thread that writes the report. One sync
// serves every copy of the folder put in place before it. A new copy is
// made without a name and given one by its descriptor, also where /proc is
// missing (a chroot, a container), so that nothing half-made ever has a name.
void TestBatchCommand::reportsACopyOnceItsNameIsOnDisk_data()
{
    QTest::addColumn<bool>("withProc");
    QTest::newRow("as usual") << true;
    QTest::newRow("without /proc") << false;
}

void TestBatchCommand::reportsACopyOnceItsNameIsOnDisk()
{
#ifndef Q_OS_LINUX
    QSKIP("the calls to the system are traced with strace");
#else
    QFETCH(bool, withProc);
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        QSKIP("strace is not installed");
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (!withProc && (::geteuid() != 0 || unshare.isEmpty()))
        QSKIP("hiding /proc takes root and unshare");
    if (!withProc && kSanitized)
        QSKIP("the sanitizers' run-time reads /proc as the program starts");
    struct statfs fileSystem;
    QCOMPARE(::statfs(QFile::encodeName(m_dir->path()).constData(), &fileSystem), 0);
    if (fileSystem.f_type == 0x01021994)
        QSKIP("the scratch folder is in memory (tmpfs), where no name waits for a sync");
    QStringList names = {QStringLiteral("quarnel.txt")};
    for (int i = 0; i < 4; ++i) {
        names << QStringLiteral("log%1.txt").arg(i);
        QVERIFY(writeBytes(m_dir->filePath(names.last()), kLog));
    }
    QVERIFY(writeBytes(m_copy, "earlier")); // replaced by a rename, the others named by a link
    const QString trace = m_dir->filePath(QStringLiteral("trace.txt"));
    QStringList command = {strace, QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-s"),
                           QStringLiteral("256"), QStringLiteral("-o"), trace, QStringLiteral("-e"),
                           QStringLiteral("trace=linkat,rename,renameat,renameat2,openat,fsync,write"),
                           QStringLiteral(QUARNEL_BATCH_COMMAND), QStringLiteral("-f")};
    if (!withProc) {
        command = QStringList{QStringLiteral("--mount"), QStringLiteral("sh"), QStringLiteral("-c"),
                              QStringLiteral("mount -t tmpfs none /proc && exec \"$0\" \"$@\"")}
                  + command;
        command.prepend(unshare);
    }
    QProcess process;
    process.setWorkingDirectory(m_dir->path());
    // LeakSanitizer, in the sanitizers' builds, cannot work under a tracer.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
    process.setProcessEnvironment(environment);
    process.start(command.takeFirst(), command + names);
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);
    if (readBytes(trace).contains("PTRACE"))
        QSKIP("this machine does not let strace trace");

    // Each call whole, where it began: strace cuts a call in two where
    // another thread's comes in between ("<unfinished ...>", then
    // "<... name resumed>").
    QStringList lines;
    QHash<QString, int> unfinished; // of each thread, the line of its call cut short
    const QRegularExpression resumed(QStringLiteral("^(\\d+) +<\\.\\.\\. \\w+ resumed>(.*)$"));
    for (const QByteArray &bytes : readBytes(trace).split('\n')) {
        const QString line = QString::fromLocal8Bit(bytes);
        const QRegularExpressionMatch rest = resumed.match(line);
        if (rest.hasMatch() && unfinished.contains(rest.captured(1))) {
            lines[unfinished.take(rest.captured(1))] += rest.captured(2);
            continue;
        }
        if (line.endsWith(QLatin1String(" <unfinished ...>"))) {
            unfinished.insert(line.section(QLatin1Char(' '), 0, 0), int(lines.size()));
            lines << line.left(line.size() - int(qstrlen(" <unfinished ...>")));
            continue;
        }
        lines << line;
    }
    const QRegularExpression call(QStringLiteral("^(\\d+) +(\\w+)\\((.*)$"));
    const auto find = [&](int from, const QString &name, const QString &holding, QString *pid = nullptr) {
        for (int i = from; i < lines.size(); ++i) {
            const QRegularExpressionMatch match = call.match(lines.at(i));
            if (match.hasMatch() && match.captured(2) == name && match.captured(3).contains(holding)
                && (!pid || pid->isEmpty() || match.captured(1) == *pid)) {
                if (pid)
                    *pid = match.captured(1);
                return i;
            }
        }
        return -1;
    };
    for (const QString &name : names) {
        const QString copy = QString(name).insert(name.size() - 4, QLatin1String("_adjusted"));
        const QString copyQuoted = QLatin1Char('"') + copy + QLatin1Char('"');
        const int named = std::max({find(0, QStringLiteral("linkat"), copyQuoted),
                                    find(0, QStringLiteral("rename"), copyQuoted),
                                    find(0, QStringLiteral("renameat2"), copyQuoted)});
        QString reporter;
        const int reported = find(0, QStringLiteral("write"), QStringLiteral("\"Created file ") + copy, &reporter);
        QVERIFY2(named >= 0 && reported > named, qPrintable(copy));
        // The folder opened and synced on the reporting thread between the two.
        QString folderOpen = QStringLiteral("\".\", O_RDONLY|O_CLOEXEC|O_DIRECTORY");
        const int opened = find(named, QStringLiteral("openat"), folderOpen, &reporter);
        QVERIFY2(opened > named && opened < reported, qPrintable(copy));
        const QString descriptor = lines.at(opened).section(QLatin1String("= "), -1).trimmed();
        const int synced = find(opened, QStringLiteral("fsync"), descriptor + QLatin1Char(')'), &reporter);
        QVERIFY2(synced > opened && synced < reported, qPrintable(copy));
        if (name != names.first()) // a new copy: named by its descriptor, nothing before
            QVERIFY2(lines.at(named).contains(QRegularExpression(QStringLiteral(", AT_EMPTY_PATH\\) += 0$"))),
                     qPrintable(lines.at(named)));
    }
    QVERIFY(readBytes(trace).contains("O_TMPFILE"));
#endif
}

QTEST_GUILESS_MAIN(TestBatchCommand)
#include "tst_batchcommand.moc"
