#ifndef QUARNEL_BATCH_H
#define QUARNEL_BATCH_H

#include <QHash>
#include <QString>
#include <QVector>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace quarnel {

// A file as a number: two runs that touch the same file give the same
// number. Two different files very rarely do too, which only makes their
// runs wait for each other.
using FileKey = quint64;

// The standard input and output, which "-" reads and writes.
constexpr FileKey kStandardStreams = 0x5354444e53545245u;

// The files a run over a log reads and writes, named as the system resolves
// them, whatever links or ".." lead there: each by the identity of the
// folder it really lies in (device and inode, asked once per folder) and its
// name there. The log is followed through its links, and every name on the
// way counts, those not there yet included: an earlier run may make one of
// them. The copy is the entry beside the log, which the run replaces.
class TouchedPaths
{
public:
    QVector<FileKey> of(const QString &file);

private:
    FileKey entryKey(const QString &path);
    QString folderKey(const QString &folder);
    QHash<QString, QString> m_folders;
};

// Runs jobs 0 to count - 1 on up to `workers` threads (the calling thread
// among them), and reports each in job order, as soon as it and every job
// before it are done. Two jobs that touch a file in common (`touched`, one
// list a job, may be empty) never run at the same time: the later starts when
// the earlier is done, so that the outcome is that of running them one after
// another.
class OrderedJobs
{
public:
    OrderedJobs(int count, const QVector<QVector<FileKey>> &touched);

    // `run` is called on any of the threads, `report` on any but never on
    // two at once. Once `stopping` says so, no further job starts; those
    // that ran are reported.
    void runAll(int workers, const std::function<void(int)> &run, const std::function<void(int)> &report,
                const std::function<bool()> &stopping);

    // From within job `job`: waits until every job before it has been
    // reported, so that what it does next follows them; false if `stopping`
    // says so first (it is asked every few tens of milliseconds).
    bool awaitTurn(int job, const std::function<bool()> &stopping);

private:
    enum State { Waiting, Running, Done, Skipped };
    void work(const std::function<void(int)> &run, const std::function<void(int)> &report,
              const std::function<bool()> &stopping);
    int nextReady() const;
    void reportDone(const std::function<void(int)> &report);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<State> m_state;
    std::vector<std::vector<int>> m_before;
    int m_waiting;
    int m_reported = 0;
};

} // namespace quarnel

#endif
