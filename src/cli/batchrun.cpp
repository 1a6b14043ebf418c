// One batch of the batch command: each file's run on the jobs' threads, and
// the report of each, in the order of the files.

#include "batchrun.h"

#include "fileaccess.h"
#include "jobcount.h"
#include "report.h"
#include "stopsignals.h"
#include "textencoding.h"

#include <QElapsedTimer>
#include <QThread>

#include <new>

namespace quarnel {

namespace {

// Answers a run's questions from the command line's options, and stops it
// when the batch is told to stop.
class OptionAnswers : public RunDelegate
{
public:
    explicit OptionAnswers(const BatchOptions &options) : m_options(options) {}
    bool replaceExistingCopy(const QString &) override { return m_options.force; }
    bool adjustUnrecognisedFile(const QString &) override { return m_options.skipHeaderCheck; }
    bool adjustCopyAgain(const QString &) override { return m_options.adjustCopies; }
    bool stopRequested() override { return stopSignalled(); }

private:
    const BatchOptions &m_options;
};

bool isStandardStreams(const QString &file)
{
    return file == QLatin1String("-");
}

// Standard input to standard output.
RunOutcome adjustStandardInput(RunDelegate &answers)
{
    QString problem;
    const auto stop = [&answers] { return answers.stopRequested(); };
    const std::unique_ptr<QIODevice> input = openStandardInput(stop, &problem);
    if (!input)
        return {RunResult::InputUnopenable, QString(), problem};
    const std::unique_ptr<QIODevice> output = openStandardOutput(&problem);
    if (!output)
        return {RunResult::OutputUnopenable, QString(), problem};
    return adjustStream(*input, *output, QStringLiteral("-"), answers);
}

// The keys of the files that the jobs from `first` to `end` touch, each
// folder asked once.
OrderedJobs::Touched touchedFiles(const QStringList &files, int jobs)
{
    // One after another, nothing needs keeping apart.
    if (jobs <= 1)
        return OrderedJobs::Touched();
    return [&files](int first, int end) {
        TouchedPaths paths;
        QVector<QVector<FileKey>> keys;
        keys.reserve(end - first);
        for (int i = first; i < end; ++i)
            keys.append(paths.of(files.at(i)));
        return keys;
    };
}

} // namespace

BatchRun::BatchRun(const BatchOptions &options, const GivenNames &given)
    : m_options(options), m_given(given), m_copyToStandardOutput(options.files.contains(QStringLiteral("-"))),
      m_order(int(options.files.size()), touchedFiles(options.files, options.jobs), jobWindow(options.jobs)),
      m_jobs(std::size_t(options.files.size())),
      // Up to a job's worth of folders synced at once.
      m_folderSyncs(std::max(1, options.jobs - 1))
{
}

int BatchRun::run()
{
    catchStopSignals();
    m_order.setTurnEnded([this] { reportTurn(); });
    // One job per core, as long as the disk makes none of them wait: more
    // would only take turns on the processors, the batch's reporting among
    // them. All of them once it does.
    m_order.runAll(
        m_options.jobs, QThread::idealThreadCount(), [this](int i) { prepareJob(i); },
        [this](int i) { placeJob(i); }, [this] { return stopping(); });
    // Stopped by a signal: end as that signal ends a program, now that what
    // was made is reported and nothing half-made is left.
    endIfStopSignalled();
    if (!closeStandardOutput())
        return SomeFailed;
    return m_anyFailed ? SomeFailed : m_anyUncorrected ? SomeUncorrected : AllWritten;
}

bool BatchRun::stopping() const
{
    return stopSignalled() || reportFailed();
}

void BatchRun::prepareJob(int i)
{
    Job &job = m_jobs[std::size_t(i)];
    job.ran = true;
    try {
        prepare(m_options.files.at(i), m_options.unmatched.contains(i), job);
    } catch (const std::bad_alloc &) {
        job.copy.reset();
        job.problem = QStringLiteral("out of memory");
        return;
    }
    if (job.copy)
        makeDurable(job);
}

void BatchRun::prepare(const QString &file, bool unmatched, Job &job)
{
    if (unmatched) {
        job.problem = QStringLiteral("no file matches");
    } else if (!isStandardStreams(file) && !m_given.keptWhole(file)) {
        job.problem = QStringLiteral("Cannot open file (the name holds bytes that are not valid %1, the "
                                     "system's encoding, so it cannot be opened by name; rename the file)")
                          .arg(TextEncoding::system().name());
    } else {
        OptionAnswers answers(m_options);
        job.outcome = isStandardStreams(file) ? adjustStandardInput(answers) : prepareCopy(file, answers, &job.copy);
    }
}

void BatchRun::makeDurable(Job &job)
{
    QElapsedTimer waited;
    waited.start();
    const QString problem = quarnel::makeDurable(*job.copy);
    if (!problem.isEmpty()) {
        job.copy.reset();
        job.outcome = {RunResult::WriteFailed, job.outcome.outputPath, problem};
    }
    // A disk that makes the jobs wait: more jobs fill the waits. Taken from
    // a share of the copies, not one: a job may also wait for a processor
    // while it waits for the disk.
    const int synced = ++m_copiesSynced;
    const int slow = waited.nsecsElapsed() > kDiskWaitNanoseconds ? ++m_slowSyncs : m_slowSyncs.load();
    if (slow >= 4 && 4 * slow >= synced)
        m_order.activateAll();
}

// Each copy takes its place at once, and is reported as soon as its folder
// is synced at the end of the turn, so that a batch stopped at any moment,
// even killed, has reported every copy it made but those of the turn in
// hand.
void BatchRun::placeJob(int i)
{
    Job &job = m_jobs[std::size_t(i)];
    if (job.copy)
        job.outcome = stopping() ? RunOutcome{RunResult::Cancelled, QString()} : placeCopy(std::move(job.copy));
    m_turn.push_back(i);
}

void BatchRun::reportTurn()
{
    // Each folder is synced once for all the copies of the turn that it
    // holds, all of them at once; only then are they said to be created. A
    // copy whose folder cannot be synced is not.
    QStringList paths;
    QStringList folders;
    for (const int i : m_turn) {
        const Job &job = m_jobs[std::size_t(i)];
        if (!job.ran || !job.problem.isEmpty() || !job.outcome.folderToSync)
            continue;
        const QString folder = folderOf(job.outcome.outputPath);
        if (!folders.contains(folder)) {
            folders << folder;
            paths << job.outcome.outputPath;
        }
    }
    const QStringList problems = paths.isEmpty() ? QStringList() : m_folderSyncs.syncAll(paths);
    for (const int i : m_turn) {
        Job &job = m_jobs[std::size_t(i)];
        const int folder = job.outcome.folderToSync ? int(folders.indexOf(folderOf(job.outcome.outputPath))) : -1;
        if (folder >= 0 && !problems.at(folder).isEmpty())
            job.outcome = {RunResult::WriteFailed, job.outcome.outputPath, problems.at(folder)};
        report(i);
        job = Job(); // reported: its memory is not needed
    }
    m_turn.clear();
}

void BatchRun::report(int i)
{
    const Job &job = m_jobs[std::size_t(i)];
    const QString &file = m_options.files.at(i);
    // Never started, the batch being stopped; or nothing more can be
    // reported, which ends it with the error that says so.
    if (!job.ran || reportFailed())
        return;
    if (!job.problem.isEmpty() || job.outcome.result != RunResult::Created) {
        sayOfFile(file, job.problem.isEmpty() ? failureText(job.outcome) : job.problem);
        m_anyFailed = true;
        return;
    }
    // Standard output holds the copy of "-" itself: nothing else goes there.
    if (!isStandardStreams(file))
        printLine(m_copyToStandardOutput ? stderr : stdout,
                  QLatin1String("Created file ") + shownPath(job.outcome.outputPath));
    const QString uncorrected = uncorrectedText(job.outcome);
    if (!uncorrected.isEmpty()) {
        sayOfFile(file, isStandardStreams(file) ? uncorrected
                                                : uncorrected + QLatin1String(" in ") + shownPath(job.outcome.outputPath));
        m_anyUncorrected = true;
    }
}

} // namespace quarnel
