#ifndef QUARNEL_BATCH_H
#define QUARNEL_BATCH_H

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace quarnel {

// The paths a run over `file` reads or writes, spelled so that two runs that
// touch the same file give the same string: the log and its copy.
QStringList pathsTouchedBy(const QString &file);

// Runs jobs 0 to count - 1 on up to `workers` threads (the calling thread
// among them), and calls `report` for each job in job order, as soon as the
// job and every job before it are done. Two jobs that touch a path in common
// (`touched`, one list a job) never run at the same time: the later starts
// when the earlier is done, so that the outcome is that of running them one
// after another. `run` is called on any of the threads, `report` on any but
// never on two at once.
void runInOrder(int count, int workers, const QVector<QStringList> &touched,
                const std::function<void(int)> &run, const std::function<void(int)> &report);

} // namespace quarnel

#endif
