// Syncs the folders of a turn's copies side by side, so that the batch
// reports a copy only once its name is on disk.

#ifndef QUARNEL_FOLDERSYNCS_H
#define QUARNEL_FOLDERSYNCS_H

#include "workerthread.h"

#include <QString>
#include <QStringList>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace quarnel {

// Makes the names in several folders durable at once, before the batch
// reports the copies put there. One after another, each sync of a folder
// waits for the disk on its own; side by side, file systems that keep one
// journal for all their folders (ext4, XFS) commit them together, and the
// batch of logs in a folder each no longer waits for the disk once a log.
// Where syncs take no time (a RAM disk), the calling thread does them
// alone: waking helpers would cost more than the syncs.
class FolderSyncs
{
public:
    // Up to `helpers` threads beside the calling one, started once a sync
    // has been seen to wait for the disk.
    explicit FolderSyncs(int helpers) : m_helpers(helpers) {}
    ~FolderSyncs();
    FolderSyncs(const FolderSyncs &) = delete;
    FolderSyncs &operator=(const FolderSyncs &) = delete;

    // Syncs the folder of each path in `paths` (syncFolderOf()); what the
    // system said of each, empty where it went well.
    QStringList syncAll(const QStringList &paths);

private:
    void help();
    // Takes and syncs paths until none is left; on the calling thread too.
    void syncWhileAny(std::unique_lock<std::mutex> &lock);

    const int m_helpers;
    std::vector<std::unique_ptr<WorkerThread>> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_done;
    QStringList m_paths;
    QStringList m_problems;
    int m_next = 0;
    int m_finished = 0;
    bool m_stopping = false;
    bool m_diskWaits = false; // a sync took long enough to be worth sharing
};

} // namespace quarnel

#endif
