#ifndef QUARNEL_BATCH_H
#define QUARNEL_BATCH_H

#include <QHash>
#include <QString>
#include <QVector>

#include <functional>

namespace quarnel {

// A file as a number: two runs that touch the same file give the same
// number. Two different files very rarely do too, which only makes their
// runs wait for each other.
using FileKey = quint64;

// The files a run over a log reads and writes, the log and its copy, named
// so that two runs that touch the same file name it alike, whatever links
// or ".." lead to it: by the folder's identity (asked once per folder) and
// the name in it. Kept as numbers, so that a batch of thousands of files
// takes little memory for them.
class TouchedPaths
{
public:
    QVector<FileKey> of(const QString &file);

private:
    QString folderKey(const QString &folder);
    QString entryKey(const QString &path);
    QHash<QString, QString> m_folders;
};

// Runs jobs 0 to count - 1 on up to `workers` threads (the calling thread
// among them), and calls `report` for each job in job order, as soon as the
// job and every job before it are done. Two jobs that touch a file in common
// (`touched`, one list a job, may be empty) never run at the same time: the later starts
// when the earlier is done, so that the outcome is that of running them one
// after another. `run` is called on any of the threads, `report` on any but
// never on two at once.
void runInOrder(int count, int workers, const QVector<QVector<FileKey>> &touched,
                const std::function<void(int)> &run, const std::function<void(int)> &report);

} // namespace quarnel

#endif
