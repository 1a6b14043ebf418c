// Threads for the run's own work, started as the toolkit's threads.

#ifndef QUARNEL_WORKERTHREAD_H
#define QUARNEL_WORKERTHREAD_H

#include <QThread>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace quarnel {

// A thread for work of our own, started as the toolkit's. A thread that the
// toolkit did not start is adopted by it as soon as it makes a file or any
// other object of the toolkit's; on Windows, what the toolkit keeps for an
// adopted thread is freed after the thread ends by a watcher thread of the
// toolkit's own, which may still be at it while the program exits. The
// Windows batch command crashed now and then at its very end that way.
// Destroying it waits until the work is done.
class WorkerThread : public QThread
{
public:
    ~WorkerThread() override;

    // Runs `work` on a new thread; null when no thread can be had.
    static std::unique_ptr<WorkerThread> launch(std::function<void()> work);

protected:
    void run() override;

private:
    explicit WorkerThread(std::function<void()> work);

    const std::function<void()> m_work;
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_started = false;
    bool m_done = false;
};

} // namespace quarnel

#endif
