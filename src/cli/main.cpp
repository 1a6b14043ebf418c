// quarnel-adjust: writes the adjusted copy of each log named on the command
// line, the very bytes the window writes, without asking anything.

#include "adjustmentrun.h"
#include "batch.h"
#include "fileaccess.h"
#include "jobcount.h"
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
#include <cstdio>
#include <memory>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

enum ExitCode { AllWritten = 0, SomeFailed = 1, UsageError = 2, SomeUncorrected = 3 };

const char kProgram[] = "quarnel-adjust";

// A copy that takes longer than this to reach the disk (a fifth of a
// millisecond, several times what the work on a small log takes) means that
// the disk makes the jobs wait.
constexpr qint64 kDiskWait = 200 * 1000;

// Answers a run's questions from the command line's options, and stops it
// when the batch is told to stop.
class OptionAnswers : public quarnel::AdjustmentQuestions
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

// A line for a stream, there at once: a report that a killed batch has
// not written out is lost. Written whole, in one go (see main()).
void printLine(std::FILE *stream, const QString &text)
{
    const QByteArray line = (text + QLatin1Char('\n')).toLocal8Bit();
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stream);
    std::fflush(stream);
}

// A usage error, as the tools around it say one.
int usageError(const QString &message)
{
    printLine(stderr, QLatin1String(kProgram) + QLatin1String(": ") + message);
    printLine(stderr, QStringLiteral("Try '%1 --help' for more information.").arg(QLatin1String(kProgram)));
    return UsageError;
}

QString failureText(const quarnel::RunOutcome &outcome)
{
    switch (outcome.result) {
    case quarnel::RunResult::OverwriteDeclined:
        return QStringLiteral("%1 already exists; --force replaces it")
            .arg(QDir::toNativeSeparators(outcome.outputPath));
    case quarnel::RunResult::AbortedAtHeader:
        return QStringLiteral("the second line does not contain \"Conditions log\", so this "
                              "may not be a condition log; --skip-header-check adjusts it anyway");
    case quarnel::RunResult::Cancelled:
        return QStringLiteral("stopped before its copy was made");
    case quarnel::RunResult::ReadFailed:
    case quarnel::RunResult::WriteFailed:
        return quarnel::statusText(outcome); // says its cause already
    default:
        if (outcome.reason.isEmpty())
            return quarnel::statusText(outcome);
        return quarnel::statusText(outcome) + QLatin1String(" (") + outcome.reason + QLatin1Char(')');
    }
}

// A name with bytes that the system's encoding cannot read reaches us with
// replacement characters in their place, and no file has that name.
bool nameLostInDecoding(const QString &file)
{
    return file.contains(QChar(QChar::ReplacementCharacter)) && !QFileInfo::exists(file);
}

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
quarnel::RunOutcome adjustStandardInput(quarnel::AdjustmentQuestions &answers)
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
void prepare(const QString &file, quarnel::AdjustmentQuestions &answers, Job *job)
{
    job->ran = true;
    if (nameLostInDecoding(file)) {
        job->problem = QStringLiteral("Cannot open file (the name holds bytes that are not valid %1, the "
                                      "system's encoding, so it cannot be opened by name; rename the file)")
                           .arg(quarnel::TextEncoding::system().name());
        return;
    }
    job->outcome = file == QLatin1String("-") ? adjustStandardInput(answers)
                                              : quarnel::prepareCopy(file, answers, &job->copy);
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

    if (!parser.parse(QCoreApplication::arguments())) {
        // "Unknown option 'x'." as the tools around it say it.
        QString message = parser.errorText();
        if (!message.isEmpty())
            message[0] = message.at(0).toLower();
        if (message.endsWith(QLatin1Char('.')))
            message.chop(1);
        return usageError(message);
    }
    // Printed here rather than by showHelp() and showVersion(), which on
    // Windows may put the text in a message box instead of the console.
    if (parser.isSet(helpOption)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return AllWritten;
    }
    if (parser.isSet(versionOption)) {
        printLine(stdout, QCoreApplication::applicationName() + QLatin1Char(' ')
                              + QCoreApplication::applicationVersion());
        return AllWritten;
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
        printLine(stderr, QLatin1String(kProgram) + QLatin1String(": ") + QDir::toNativeSeparators(file)
                              + QLatin1String(": ") + what);
    };
    std::atomic<int> copiesSynced{0};
    std::atomic<int> slowSyncs{0};
    // One job per core, as long as the disk makes none of them wait: more
    // would only take turns on the processors, the batch's reporting among
    // them. All of them once it does.
    batch.runAll(
        jobs, QThread::idealThreadCount(),
        [&](int i) {
            if (unmatched.contains(i)) {
                results[std::size_t(i)].ran = true;
                results[std::size_t(i)].problem = QStringLiteral("no file matches");
                return;
            }
            Job &job = results[std::size_t(i)];
            OptionAnswers answers(force, skipHeaderCheck);
            prepare(files.at(i), answers, &job);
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
                const int slow = waited.nsecsElapsed() > kDiskWait ? ++slowSyncs : slowSyncs.load();
                if (slow >= 4 && 4 * slow >= synced)
                    batch.activateAll();
            }
        },
        // In the order of the files: each copy takes its place and is
        // reported at once, so that a batch stopped at any moment, even
        // killed, has reported every copy it made but the one in hand.
        [&](int i) {
            Job &job = results[std::size_t(i)];
            const QString &file = files.at(i);
            if (job.copy) {
                job.outcome = quarnel::stopSignalled() ? quarnel::RunOutcome{quarnel::RunResult::Cancelled, QString()}
                                                       : quarnel::placeCopy(std::move(job.copy));
            }
            if (!job.ran) {
                // Never started: the batch was stopped.
            } else if (!job.problem.isEmpty() || job.outcome.result != quarnel::RunResult::Created) {
                say(file, job.problem.isEmpty() ? failureText(job.outcome) : job.problem);
                anyFailed = true;
            } else {
                // Standard output holds the copy of "-" itself: nothing else goes there.
                if (file != QLatin1String("-"))
                    printLine(copyToStandardOutput ? stderr : stdout, quarnel::statusText(job.outcome));
                const QString uncorrected = quarnel::uncorrectedText(job.outcome);
                if (!uncorrected.isEmpty()) {
                    say(file, file == QLatin1String("-")
                                  ? uncorrected
                                  : uncorrected + QLatin1String(" in ")
                                        + QDir::toNativeSeparators(job.outcome.outputPath));
                    anyUncorrected = true;
                }
            }
            job = Job(); // reported: its memory is not needed
        },
        quarnel::stopSignalled);
    // Stopped by a signal: end as that signal ends a program, now that what
    // was made is reported and nothing half-made is left.
    quarnel::endIfStopSignalled();
    return anyFailed ? SomeFailed : anyUncorrected ? SomeUncorrected : AllWritten;
}
