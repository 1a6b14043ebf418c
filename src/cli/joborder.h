// The order rule of a batch, apart from its threads: which job may start,
// and which may be reported. Two runs that touch a file in common must end
// as they would one after the other, and reports leave in the files' order.

#ifndef QUARNEL_JOBORDER_H
#define QUARNEL_JOBORDER_H

#include "filekeys.h"

#include <QHash>
#include <QVector>

#include <vector>

namespace quarnel {

// Jobs 0 to count - 1, learnt in order with the files each touches. A job
// is ready when its files are known, every earlier job that touches one of
// them has been reported, and it lies within `window` jobs of the first
// job not yet reported. Jobs are reported in order, each once it is done
// (or skipped, when the batch stops). Not thread-safe: its owner locks.
class JobOrder
{
public:
    JobOrder(int count, int window);

    int count() const { return int(m_state.size()); }
    // Jobs whose files are known: the first known() jobs.
    int known() const { return m_known; }
    // Learns the files of job known(), which must be below count().
    void learn(const QVector<FileKey> &files);
    // Learns every remaining job as touching no file in common.
    void learnRestAsApart();

    // The first ready job, or -1.
    int nextReady() const;
    // Jobs neither started nor skipped.
    int waiting() const { return m_waiting; }
    void start(int job);
    void finish(int job);
    // The batch stops: no waiting job will start.
    void skipWaiting();

    // The next job to report, where it is done or skipped; else -1.
    int nextReportable() const;
    // That job is reported.
    void reported();
    // Jobs reported, from the first.
    int reportedCount() const { return m_reported; }
    int window() const { return m_window; }

private:
    enum State { Waiting, Running, Done, Skipped };
    std::vector<State> m_state;
    std::vector<std::vector<int>> m_before; // for each job, the earlier jobs it waits for
    QHash<FileKey, int> m_lastToucher;      // of the jobs known
    int m_known = 0;
    int m_reported = 0;
    int m_waiting;
    const int m_window;
};

} // namespace quarnel

#endif
