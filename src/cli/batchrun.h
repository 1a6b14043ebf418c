// One batch of the batch command: each file's run on the jobs' threads, and
// the report of each, in the order of the files, once its copy is in place
// and its name on disk.

#ifndef QUARNEL_BATCHRUN_H
#define QUARNEL_BATCHRUN_H

#include "adjustmentrun.h"
#include "batch.h"
#include "commandline.h"
#include "foldersyncs.h"

#include <QSet>
#include <QStringList>

#include <atomic>
#include <memory>
#include <vector>

namespace quarnel {

// What the command line asks of a batch.
struct BatchOptions
{
    QStringList files;
    QSet<int> unmatched; // files that are patterns which matched nothing
    int jobs = 1;
    bool force = false;
    bool skipHeaderCheck = false;
    bool adjustCopies = false; // files named as adjusted copies are adjusted too
};

class BatchRun
{
public:
    BatchRun(const BatchOptions &options, const GivenNames &given);
    BatchRun(const BatchRun &) = delete;
    BatchRun &operator=(const BatchRun &) = delete;

    // Runs the batch; the status to end with.
    int run();

private:
    // One file of the batch: how its run went, and its copy, made but not
    // yet in its place, until its turn comes to be reported.
    struct Job
    {
        RunOutcome outcome{RunResult::Cancelled, QString()};
        std::unique_ptr<PreparedCopy> copy;
        QString problem; // a failure before any run, said as it is
        bool ran = false;
    };

    // On a worker: makes the copy of file `i`, durable, beside its place.
    void prepareJob(int i);
    void prepare(const QString &file, bool unmatched, Job &job);
    void makeDurable(Job &job);
    // In the files' order: puts the copy of file `i` in place.
    void placeJob(int i);
    // After a turn of placed copies: syncs their folders, then says how
    // each went.
    void reportTurn();
    void report(int i);
    bool stopping() const;

    const BatchOptions &m_options;
    const GivenNames &m_given;
    const bool m_copyToStandardOutput; // then every report goes to standard error
    OrderedJobs m_order;
    std::vector<Job> m_jobs;
    FolderSyncs m_folderSyncs;
    // The jobs of the turn of reports in hand, in order: their copies in
    // place, their names not yet on disk, so not yet reported.
    std::vector<int> m_turn;
    std::atomic<int> m_copiesSynced{0};
    std::atomic<int> m_slowSyncs{0};
    bool m_anyFailed = false;
    bool m_anyUncorrected = false;
};

} // namespace quarnel

#endif
