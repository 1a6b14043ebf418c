// The batch command's jobs: running the runs on several threads with the
// outcome of running them one after another, reported in order.

#include "batch.h"

#include <algorithm>
#include <chrono>

namespace quarnel {

namespace {

// How often a wait asks whether the batch is stopping: a signal cannot wake
// a waiting thread.
constexpr std::chrono::milliseconds kStopPoll(50);

// Jobs whose files one worker asks at a time.
constexpr int kJobsAskedAtOnce = 32;

} // namespace

OrderedJobs::OrderedJobs(int count, Touched touched, int window)
    : m_order(count, window), m_touched(std::move(touched))
{
    if (!m_touched) {
        // Nothing in common: every job is known as it is.
        m_order.learnRestAsApart();
        m_askedUpTo = count;
        return;
    }
    m_askedRuns.resize(std::size_t((count + kJobsAskedAtOnce - 1) / kJobsAskedAtOnce));
}

// Asks the files of the next run of jobs, unless they are far enough ahead
// of the jobs already; true if it did.
bool OrderedJobs::askTouched(std::unique_lock<std::mutex> &lock)
{
    const int count = m_order.count();
    if (m_order.waiting() == 0 || m_askedUpTo >= count || m_askedUpTo >= m_order.reportedCount() + 2 * m_order.window())
        return false;
    const int from = m_askedUpTo;
    const int to = std::min(count, from + kJobsAskedAtOnce);
    m_askedUpTo = to;
    lock.unlock();
    QVector<QVector<FileKey>> touched = m_touched(from, to);
    Q_ASSERT(touched.size() == to - from);
    lock.lock();
    m_askedRuns[std::size_t(from / kJobsAskedAtOnce)] = std::move(touched);
    // Runs asked on other threads are learnt in order, once those before are.
    while (m_order.known() < m_askedUpTo && !m_askedRuns[std::size_t(m_order.known() / kJobsAskedAtOnce)].isEmpty()) {
        QVector<QVector<FileKey>> &run = m_askedRuns[std::size_t(m_order.known() / kJobsAskedAtOnce)];
        for (const QVector<FileKey> &files : qAsConst(run))
            m_order.learn(files);
        run = QVector<QVector<FileKey>>();
    }
    if (m_idleWorkers > 0)
        m_changed.notify_all();
    return true;
}

void OrderedJobs::runAll(int workers, int active, const std::function<void(int)> &run,
                         const std::function<void(int)> &report, const std::function<bool()> &stopping)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_run = &run;
    m_report = &report;
    m_stopping = &stopping;
    m_workers = std::max(1, std::min(workers, m_order.count()));
    m_active = 1;
    startWorkers(std::min(active, m_workers));
    lock.unlock();
    work(run, report, stopping);
    // Workers that activateAll() starts late find nothing left to do.
    for (;;) {
        lock.lock();
        std::vector<std::unique_ptr<WorkerThread>> helpers = std::move(m_helpers);
        m_helpers.clear();
        lock.unlock();
        if (helpers.empty())
            break;
        helpers.clear(); // waits for each
    }
}

// Starts threads up to `count` workers, the calling thread among them.
void OrderedJobs::startWorkers(int count)
{
    for (; m_active < count; ++m_active) {
        std::unique_ptr<WorkerThread> helper =
            WorkerThread::launch([this] { work(*m_run, *m_report, *m_stopping); });
        if (!helper) {
            m_workers = m_active; // no more threads to be had: fewer do the work
            return;
        }
        m_helpers.push_back(std::move(helper));
    }
}

void OrderedJobs::activateAll()
{
    // Threads that are not needed are not started: waiting ones would still
    // take turns with those at work.
    const std::lock_guard<std::mutex> lock(m_mutex);
    startWorkers(m_workers);
}

void OrderedJobs::work(const std::function<void(int)> &run, const std::function<void(int)> &report,
                       const std::function<bool()> &stopping)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        if (stopping() && m_order.waiting() > 0) {
            // Nothing more starts; what ran is still reported.
            m_order.skipWaiting();
            reportDone(lock, report);
        }
        // The jobs' files known a little ahead of the jobs.
        if (askTouched(lock))
            continue;
        int job = -1;
        while ((job = m_order.nextReady()) < 0 && m_order.waiting() > 0 && !stopping()) {
            if (askTouched(lock))
                continue;
            // The jobs in reach wait for others to finish.
            ++m_idleWorkers;
            m_changed.wait_for(lock, kStopPoll);
            --m_idleWorkers;
        }
        if (job < 0) {
            if (m_order.waiting() > 0)
                continue; // stopping: skip the rest above
            return;
        }
        m_order.start(job);
        lock.unlock();
        run(job);
        lock.lock();
        m_order.finish(job);
        reportDone(lock, report);
    }
}

// Finishes the jobs that are done, in order, up to the first that is not,
// unless another thread is at it already: it finds those done meanwhile.
void OrderedJobs::reportDone(std::unique_lock<std::mutex> &lock, const std::function<void(int)> &report)
{
    if (m_reporting)
        return;
    m_reporting = true;
    for (bool reported = true; reported;) {
        reported = false;
        for (int job; (job = m_order.nextReportable()) >= 0;) {
            lock.unlock();
            report(job);
            lock.lock();
            m_order.reported();
            reported = true;
            // Jobs that waited for it, or for room in the window, may start.
            if (m_idleWorkers > 0)
                m_changed.notify_all();
        }
        if (!reported || !m_turnEnded)
            break;
        // Jobs done meanwhile are the next turn's.
        lock.unlock();
        m_turnEnded();
        lock.lock();
    }
    m_reporting = false;
}

} // namespace quarnel
