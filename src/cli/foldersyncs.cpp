// Syncs the folders of a turn's copies side by side, so that the batch
// reports a copy only once its name is on disk.

#include "foldersyncs.h"

#include "fileaccess.h"
#include "jobcount.h"

#include <QElapsedTimer>

#include <algorithm>

namespace quarnel {

FolderSyncs::~FolderSyncs()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_work.notify_all();
    m_threads.clear(); // waits for each
}

QStringList FolderSyncs::syncAll(const QStringList &paths)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_paths = paths;
    m_problems = QStringList();
    for (int i = 0; i < paths.size(); ++i)
        m_problems << QString();
    m_next = 0;
    m_finished = 0;
    // Helpers only where there is more than one folder to sync, and the
    // disk makes syncs wait.
    const int wanted = m_diskWaits ? std::min(m_helpers, int(paths.size()) - 1) : 0;
    while (int(m_threads.size()) < wanted) {
        std::unique_ptr<WorkerThread> thread = WorkerThread::launch([this] { help(); });
        if (!thread)
            break; // fewer do the work
        m_threads.push_back(std::move(thread));
    }
    if (wanted > 0)
        m_work.notify_all();
    syncWhileAny(lock);
    m_done.wait(lock, [this] { return m_finished == int(m_paths.size()); });
    m_paths = QStringList();
    return m_problems;
}

void FolderSyncs::help()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_work.wait(lock, [this] { return m_stopping || m_next < int(m_paths.size()); });
        if (m_stopping)
            return;
        syncWhileAny(lock);
    }
}

void FolderSyncs::syncWhileAny(std::unique_lock<std::mutex> &lock)
{
    while (m_next < int(m_paths.size())) {
        const int index = m_next++;
        const QString path = m_paths.at(index);
        lock.unlock();
        QElapsedTimer timer;
        timer.start();
        const QString problem = syncFolderOf(path);
        const bool waited = timer.nsecsElapsed() > kDiskWaitNanoseconds;
        lock.lock();
        m_diskWaits = m_diskWaits || waited;
        m_problems[index] = problem;
        if (++m_finished == int(m_paths.size()))
            m_done.notify_all();
    }
}

} // namespace quarnel
