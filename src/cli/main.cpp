// quarnel-adjust: writes the adjusted copy of each log named on the command
// line, the very bytes the window writes, without asking anything.

#include "adjustmentrun.h"
#include "batch.h"
#include "fileaccess.h"
#include "foldersyncs.h"
#include "jobcount.h"
#include "quoting.h"
#include "stopsignals.h"
#include "textencoding.h"
#include "wildcards.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QSet>
#include <QThread>
#include <QVector>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

enum ExitCode { AllWritten = 0, SomeFailed = 1, UsageError = 2, SomeUncorrected = 3 };

const char kProgram[] = "quarnel-adjust";

// Answers a run's questions from the command line's options, and stops it
// when the batch is told to stop.
class OptionAnswers : public quarnel::RunDelegate
{
public:
    OptionAnswers(bool force, bool skipHeaderCheck) : m_force(force), m_skipHeaderCheck(skipHeaderCheck) {}
    bool replaceExistingCopy(const QString &) override { return m_force; }
    bool adjustUnrecognisedFile(const QString &) override { return m_skipHeaderCheck; }
    bool stopRequested() override { return quarnel::stopSignalled(); }

private:
    bool m_force;
    bool m_skipHeaderCheck;
};

// The first error in writing the report, as errno gives it; 0 while none.
// The batch stops at it: a copy that nobody is told of is no better than
// none, and a report lost must not end in a status that says all is well.
std::atomic<int> reportError{0};

// A line for a stream, there at once: a report that a killed batch has
// not written out is lost. Written whole, in one go (see main()). False,
// with the error noted, when standard output did not take it.
bool printLine(std::FILE *stream, const QString &text)
{
    const QByteArray line = (text + QLatin1Char('\n')).toLocal8Bit();
    errno = 0;
    const bool written = std::fwrite(line.constData(), 1, std::size_t(line.size()), stream) == std::size_t(line.size())
                         && std::fflush(stream) == 0;
    if (!written && stream == stdout) {
        int expected = 0;
        reportError.compare_exchange_strong(expected, errno != 0 ? errno : EIO);
    }
    return written;
}

// As coreutils' close_stdout(): what standard output held back is written
// and closed, and any error on the way is said. False after saying it.
bool closeStandardOutput()
{
    errno = 0;
    if ((std::ferror(stdout) || std::fclose(stdout) != 0) && reportError.load() == 0)
        reportError.store(errno != 0 ? errno : EIO);
    const int error = reportError.load();
    if (error == 0)
        return true;
    printLine(stderr, QLatin1String(kProgram) + QLatin1String(": write error: ") + qt_error_string(error));
    return false;
}

// A usage error, as the tools around it say one.
int usageError(const QString &message, const QString &hint = QString())
{
    printLine(stderr, QLatin1String(kProgram) + QLatin1String(": ") + message);
    if (!hint.isEmpty())
        printLine(stderr, hint);
    printLine(stderr, QStringLiteral("Try '%1 --help' for more information.").arg(QLatin1String(kProgram)));
    return UsageError;
}

// The argument in which the short option `option`, unknown, was found
// ("-x.txt", most likely a file's name), or nothing.
QString argumentWithShortOption(const QStringList &arguments, const QString &option)
{
    for (const QString &argument : arguments.mid(1)) {
        if (argument == QLatin1String("--"))
            break;
        if (argument.size() > 1 && argument.startsWith(QLatin1Char('-')) && !argument.startsWith(QLatin1String("--"))
            && argument.mid(1).contains(option))
            return argument;
    }
    return QString();
}

// The parser's complaint, as the tools around it say one: one option named,
// and for a name that starts with a dash, how to give it.
int optionError(const QCommandLineParser &parser)
{
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        const QString name = unknown.first();
        const QString argument =
            name.size() == 1 ? argumentWithShortOption(QCoreApplication::arguments(), name) : QString();
        return usageError(QStringLiteral("unknown option '%1'").arg(quarnel::quotedName(name)),
                          argument.isEmpty()
                              ? QString()
                              : QStringLiteral("To adjust a file whose name starts with '-', put -- before it: "
                                               "%1 -- %2")
                                    .arg(QLatin1String(kProgram), quarnel::quotedName(argument)));
    }
    // "Missing value after '-j'." as the tools around it say it.
    QString message = parser.errorText();
    if (!message.isEmpty())
        message[0] = message.at(0).toLower();
    if (message.endsWith(QLatin1Char('.')))
        message.chop(1);
    return usageError(message);
}

// A path as a report line writes it.
QString shownPath(const QString &path)
{
    return quarnel::quotedName(QDir::toNativeSeparators(path));
}

QString failureText(const quarnel::RunOutcome &outcome)
{
    switch (outcome.result) {
    case quarnel::RunResult::OverwriteDeclined:
        return QStringLiteral("%1 already exists; --force replaces it").arg(shownPath(outcome.outputPath));
    case quarnel::RunResult::CopyAppeared:
        return QStringLiteral("%1 appeared while the copy was made; it was left as it is")
            .arg(shownPath(outcome.outputPath));
    case quarnel::RunResult::AbortedAtHeader:
        return QStringLiteral("the second line does not contain \"Conditions log\", so this "
                              "may not be a condition log; --skip-header-check adjusts it anyway");
    case quarnel::RunResult::Cancelled:
        return QStringLiteral("stopped before its copy was made");
    case quarnel::RunResult::OutOfMemory:
        return QStringLiteral("out of memory");
    case quarnel::RunResult::ReadFailed:
    case quarnel::RunResult::WriteFailed:
        return quarnel::statusText(outcome); // says its cause already
    default:
        if (outcome.reason.isEmpty())
            return quarnel::statusText(outcome);
        return quarnel::statusText(outcome) + QLatin1String(" (") + outcome.reason + QLatin1Char(')');
    }
}

// Whether `file` reached us as the very bytes it was given in: a name with
// bytes that the system's encoding cannot read comes with replacement
// characters in their place, which may well be another file's name.
// Windows hands names over in UTF-16, whole.
class GivenNames
{
public:
    GivenNames(int argc, char *argv[])
    {
        for (int i = 1; i < argc; ++i)
            m_bytes.insert(QByteArray(argv[i]));
    }
    bool keptWhole(const QString &file) const
    {
#ifdef Q_OS_WIN
        Q_UNUSED(file)
        return true;
#else
        return m_bytes.contains(QFile::encodeName(file));
#endif
    }

private:
    QSet<QByteArray> m_bytes;
};

// One file of the batch: how its run went, and its copy, made but not yet
// in its place, until its turn comes to be reported.
struct Job
{
    quarnel::RunOutcome outcome{quarnel::RunResult::Cancelled, QString()};
    std::unique_ptr<quarnel::PreparedCopy> copy;
    QString problem; // said instead of the outcome, where it is set
    bool ran = false;
};

// Standard input to standard output.
quarnel::RunOutcome adjustStandardInput(quarnel::RunDelegate &answers)
{
    QString problem;
    const auto stop = [&answers] { return answers.stopRequested(); };
    const std::unique_ptr<QIODevice> input = quarnel::openStandardInput(stop, &problem);
    if (!input)
        return {quarnel::RunResult::InputUnopenable, QString(), problem};
    const std::unique_ptr<QIODevice> output = quarnel::openStandardOutput(&problem);
    if (!output)
        return {quarnel::RunResult::OutputUnopenable, QString(), problem};
    return quarnel::adjustStream(*input, *output, QStringLiteral("-"), answers);
}

// Makes the copy of `file`, leaving it beside its place.
void prepare(const QString &file, const GivenNames &given, quarnel::RunDelegate &answers, Job *job)
{
    job->ran = true;
    if (file != QLatin1String("-") && !given.keptWhole(file)) {
        job->problem = QStringLiteral("Cannot open file (the name holds bytes that are not valid %1, the "
                                      "system's encoding, so it cannot be opened by name; rename the file)")
                           .arg(quarnel::TextEncoding::system().name());
        return;
    }
    job->outcome = file == QLatin1String("-") ? adjustStandardInput(answers)
                                              : quarnel::prepareCopy(file, answers, &job->copy);
}

// Syncs each folder once for all the copies of the turn `turn` that it
// holds, all of them at once; only then are they said to be created. A
// copy whose folder cannot be synced is not.
void syncFolders(const std::vector<int> &turn, quarnel::FolderSyncs &syncs, std::vector<Job> *results)
{
    QStringList paths;
    QStringList folders;
    for (const int i : turn) {
        const Job &job = (*results)[std::size_t(i)];
        if (!job.ran || !job.problem.isEmpty() || !job.outcome.folderToSync)
            continue;
        const QString folder = quarnel::folderOf(job.outcome.outputPath);
        if (!folders.contains(folder)) {
            folders << folder;
            paths << job.outcome.outputPath;
        }
    }
    if (paths.isEmpty())
        return;
    const QStringList problems = syncs.syncAll(paths);
    for (const int i : turn) {
        Job &job = (*results)[std::size_t(i)];
        if (!job.outcome.folderToSync)
            continue;
        const int folder = int(folders.indexOf(quarnel::folderOf(job.outcome.outputPath)));
        if (folder >= 0 && !problems.at(folder).isEmpty())
            job.outcome = {quarnel::RunResult::WriteFailed, job.outcome.outputPath, problems.at(folder)};
    }
}

} // namespace

int main(int argc, char *argv[])
{
    // Buffered, and flushed a line at a time by printLine(): unbuffered, the
    // C library may write a line a character at a time, each a call to the
    // system (so Windows' C library does).
    std::setvbuf(stdout, nullptr, _IOFBF, BUFSIZ);
    std::setvbuf(stderr, nullptr, _IOFBF, BUFSIZ);
#ifdef __GLIBC__
    // Each run takes and gives back a few MiB of buffers; the C library
    // would hand them back to the system after every run and have them
    // zeroed again for the next, which costs a small log more than its
    // adjustment. Keep them for the next run: the most a run holds is what
    // the process holds. A line held whole (up to 64 MiB) still gets memory
    // of its own, given back as soon as it is written.
    mallopt(M_TRIM_THRESHOLD, 16 << 20);
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
#endif
    const GivenNames given(argc, argv);
    // The toolkit's own event loop, not GLib's, which the batch has no use
    // for and which aborts the program where memory runs out.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QLatin1String(kProgram));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUARNEL_VERSION));
    QLoggingCategory::setFilterRules(QStringLiteral("quarnel.lines.debug=false"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Writes a corrected copy of each Halcyra condition log (quarnel.txt) beside it,\n"
        "with \"_adjusted\" inserted before the extension and every temperature reading\n"
        "replaced by its corrected value. With FILE -, reads standard input and writes\n"
        "the copy to standard output."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption forceOption(
        {QStringLiteral("f"), QStringLiteral("force")},
        QStringLiteral("Replace adjusted copies that already exist."));
    const QCommandLineOption skipHeaderOption(
        QStringLiteral("skip-header-check"),
        QStringLiteral("Adjust files whose second line lacks \"Conditions log\"."));
    const QCommandLineOption jobsOption(
        {QStringLiteral("j"), QStringLiteral("jobs")},
        QStringLiteral("Adjust up to N files at once (default: enough to overlap the waits for the disk; "
                       "1: one after another). Output comes in the order of the files all the same, and "
                       "a file and its own copy, or a file given twice, are never adjusted at once."),
        QStringLiteral("N"));
    parser.addOption(forceOption);
    parser.addOption(skipHeaderOption);
    parser.addOption(jobsOption);
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("A condition log to adjust; - for standard input."),
                                 QStringLiteral("FILE..."));

    if (!parser.parse(QCoreApplication::arguments()))
        return optionError(parser);
    // Printed here rather than by showHelp() and showVersion(), which on
    // Windows may put the text in a message box instead of the console.
    if (parser.isSet(helpOption)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return closeStandardOutput() ? AllWritten : SomeFailed;
    }
    if (parser.isSet(versionOption)) {
        printLine(stdout, QCoreApplication::applicationName() + QLatin1Char(' ')
                              + QCoreApplication::applicationVersion());
        return closeStandardOutput() ? AllWritten : SomeFailed;
    }
    QStringList files = parser.positionalArguments();
    if (files.isEmpty())
        return usageError(QStringLiteral("missing file operand"));
    int jobs = quarnel::defaultJobCount();
    if (parser.isSet(jobsOption)) {
        bool ok = false;
        jobs = parser.value(jobsOption).toInt(&ok);
        if (!ok || jobs < 1)
            return usageError(QStringLiteral("invalid number of jobs: '%1'").arg(parser.value(jobsOption)));
    }

    // Windows' shell hands patterns over as they are: its programs expand
    // them. A pattern that matches nothing stays, to be reported.
    QSet<int> unmatched;
#ifdef Q_OS_WIN
    QStringList expanded;
    for (const QString &argument : files) {
        const QStringList matches = quarnel::expandWildcards(argument);
        if (matches.isEmpty())
            unmatched.insert(expanded.size());
        expanded << (matches.isEmpty() ? QStringList(argument) : matches);
    }
    files = expanded;
#endif
    // As many at once as the open files allow, whatever was asked.
    jobs = quarnel::jobsWithinFileLimit(jobs);

    // One after another, nothing needs keeping apart. Else the workers ask
    // the system about the files of a run of jobs at a time, each folder
    // once in each run.
    quarnel::OrderedJobs::Touched touched;
    if (jobs > 1) {
        touched = [&files](int first, int end) {
            quarnel::TouchedPaths paths;
            QVector<QVector<quarnel::FileKey>> keys;
            keys.reserve(end - first);
            for (int i = first; i < end; ++i)
                keys.append(paths.of(files.at(i)));
            return keys;
        };
    }
    // When standard output carries a copy, every report goes to standard error.
    const bool copyToStandardOutput = files.contains(QStringLiteral("-"));
    const bool force = parser.isSet(forceOption);
    const bool skipHeaderCheck = parser.isSet(skipHeaderOption);

    quarnel::catchStopSignals();
    quarnel::OrderedJobs batch(int(files.size()), touched, quarnel::jobWindow(jobs));
    std::vector<Job> results(std::size_t(files.size()));
    bool anyFailed = false;
    bool anyUncorrected = false;
    const auto say = [&](const QString &file, const QString &what) {
        printLine(stderr, QLatin1String(kProgram) + QLatin1String(": ") + shownPath(file) + QLatin1String(": ")
                              + what);
    };
    const std::function<bool()> stopping = [] { return quarnel::stopSignalled() || reportError.load() != 0; };
    std::atomic<int> copiesSynced{0};
    std::atomic<int> slowSyncs{0};
    // The jobs of the turn of reports in hand, in order: their copies in
    // place, their names not yet on disk, so not yet reported.
    std::vector<int> turn;
    // Up to a job's worth of folders synced at once.
    quarnel::FolderSyncs folderSyncs(std::max(1, jobs - 1));
    batch.setTurnEnded([&] {
        syncFolders(turn, folderSyncs, &results);
        for (const int i : turn) {
            Job &job = results[std::size_t(i)];
            const QString &file = files.at(i);
            if (!job.ran || reportError.load() != 0) {
                // Never started, the batch being stopped; or nothing more
                // can be reported, which ends it with the error that says so.
            } else if (!job.problem.isEmpty() || job.outcome.result != quarnel::RunResult::Created) {
                say(file, job.problem.isEmpty() ? failureText(job.outcome) : job.problem);
                anyFailed = true;
            } else {
                // Standard output holds the copy of "-" itself: nothing else goes there.
                if (file != QLatin1String("-"))
                    printLine(copyToStandardOutput ? stderr : stdout,
                              QLatin1String("Created file ") + shownPath(job.outcome.outputPath));
                const QString uncorrected = quarnel::uncorrectedText(job.outcome);
                if (!uncorrected.isEmpty()) {
                    say(file, file == QLatin1String("-")
                                  ? uncorrected
                                  : uncorrected + QLatin1String(" in ") + shownPath(job.outcome.outputPath));
                    anyUncorrected = true;
                }
            }
            job = Job(); // reported: its memory is not needed
        }
        turn.clear();
    });
    // One job per core, as long as the disk makes none of them wait: more
    // would only take turns on the processors, the batch's reporting among
    // them. All of them once it does.
    batch.runAll(
        jobs, QThread::idealThreadCount(),
        [&](int i) {
            Job &job = results[std::size_t(i)];
            if (unmatched.contains(i)) {
                job.ran = true;
                job.problem = QStringLiteral("no file matches");
                return;
            }
            try {
                OptionAnswers answers(force, skipHeaderCheck);
                prepare(files.at(i), given, answers, &job);
            } catch (const std::bad_alloc &) {
                job.copy.reset();
                job.problem = QStringLiteral("out of memory");
                return;
            }
            if (job.copy) {
                QElapsedTimer waited;
                waited.start();
                const QString problem = quarnel::makeDurable(*job.copy);
                if (!problem.isEmpty()) {
                    job.copy.reset();
                    job.outcome = {quarnel::RunResult::WriteFailed, job.outcome.outputPath, problem};
                }
                // A disk that makes the jobs wait: more jobs fill the waits.
                // Taken from a share of the copies, not one: a job may also
                // wait for a processor while it waits for the disk.
                const int synced = ++copiesSynced;
                const int slow = waited.nsecsElapsed() > quarnel::kDiskWaitNanoseconds ? ++slowSyncs : slowSyncs.load();
                if (slow >= 4 && 4 * slow >= synced)
                    batch.activateAll();
            }
        },
        // In the order of the files: each copy takes its place at once, and
        // is reported as soon as its folder is synced at the end of the
        // turn, so that a batch stopped at any moment, even killed, has
        // reported every copy it made but those of the turn in hand.
        [&](int i) {
            Job &job = results[std::size_t(i)];
            if (job.copy) {
                job.outcome = stopping() ? quarnel::RunOutcome{quarnel::RunResult::Cancelled, QString()}
                                         : quarnel::placeCopy(std::move(job.copy));
            }
            turn.push_back(i);
        },
        stopping);
    // Stopped by a signal: end as that signal ends a program, now that what
    // was made is reported and nothing half-made is left.
    quarnel::endIfStopSignalled();
    if (!closeStandardOutput())
        return SomeFailed;
    return anyFailed ? SomeFailed : anyUncorrected ? SomeUncorrected : AllWritten;
}
