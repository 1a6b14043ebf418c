// The batch command's jobs: which files each log's run touches (its keys),
// and running the runs on several threads with the outcome of running them
// one after another, reported in order.

#ifndef QUARNEL_BATCH_H
#define QUARNEL_BATCH_H

#include "filekeys.h"
#include "joborder.h"
#include "workerthread.h"

#include <QVector>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace quarnel {

// Runs jobs 0 to count - 1 on up to `workers` threads (the calling thread
// among them), and finishes each in job order (`report`: for the batch,
// putting its copy in place and saying so) as soon as it and every job
// before it are done. A job starts only once every earlier job that touches
// a file in common is finished, so that the outcome is that of running them
// one after another; and no job starts more than `window` jobs after the
// first unfinished one, which bounds what waits to be finished. The files
// each job touches (may be none; without `touched`, none in common) are
// asked on the workers too, for a run of jobs at a time (`touched(first,
// end)`, a list for each job from first to end - 1), a little ahead of the
// jobs themselves: a batch of thousands of logs asks the system a couple of
// questions for each, which need not all be answered before the first job
// starts.
class OrderedJobs
{
public:
    using Touched = std::function<QVector<QVector<FileKey>>(int first, int end)>;
    OrderedJobs(int count, Touched touched, int window);

    // `run` is called on any of the threads; `report` on any, in job order,
    // never on two at once and without holding up the others; `touched` on
    // any, several at once. Once `stopping` says so, no further job starts;
    // those that ran are reported. At first only `active` of the `workers`
    // are started, the others by activateAll().
    void runAll(int workers, int active, const std::function<void(int)> &run,
                const std::function<void(int)> &report, const std::function<bool()> &stopping);
    // Starts the remaining workers (from a job, say): the jobs wait for the
    // disk, not the processors.
    void activateAll();
    // Called after each turn of reports (the jobs that one thread finishes
    // one after another, as they come done in order) on the thread that
    // made them, before any later job is reported: for the batch, making
    // the names of the turn's copies durable, then saying so.
    void setTurnEnded(std::function<void()> turnEnded) { m_turnEnded = std::move(turnEnded); }

private:
    void work(const std::function<void(int)> &run, const std::function<void(int)> &report,
              const std::function<bool()> &stopping);
    bool askTouched(std::unique_lock<std::mutex> &lock);
    void reportDone(std::unique_lock<std::mutex> &lock, const std::function<void(int)> &report);
    void startWorkers(int count);

    std::mutex m_mutex;
    std::condition_variable m_changed; // for workers with no job ready
    int m_idleWorkers = 0;
    int m_active = 0;  // workers started, the calling thread among them
    int m_workers = 0; // the most there may be
    std::vector<std::unique_ptr<WorkerThread>> m_helpers;
    const std::function<void(int)> *m_run = nullptr;
    const std::function<void(int)> *m_report = nullptr;
    const std::function<bool()> *m_stopping = nullptr;
    std::function<void()> m_turnEnded;
    JobOrder m_order;
    const Touched m_touched;
    // For each run of jobs, the files of each, once asked and until known
    // to the order; empty before and after.
    std::vector<QVector<QVector<FileKey>>> m_askedRuns;
    int m_askedUpTo = 0; // jobs whose files are being asked or known
    bool m_reporting = false; // a thread is finishing jobs
};

} // namespace quarnel

#endif
