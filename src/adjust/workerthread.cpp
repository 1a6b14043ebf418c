// Threads for the run's own work, started as the toolkit's threads.

#include "workerthread.h"

#include <utility>

namespace quarnel {

WorkerThread::WorkerThread(std::function<void()> work) : m_work(std::move(work))
{
}

WorkerThread::~WorkerThread()
{
    // The end of the work is waited for by hand first: the toolkit's own
    // wait is hidden from the thread sanitizer, which would take every
    // object the work leaves behind for a race.
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_ended.wait(lock, [this] { return m_done; });
    }
    wait();
}

std::unique_ptr<WorkerThread> WorkerThread::launch(std::function<void()> work)
{
    std::unique_ptr<WorkerThread> thread(new WorkerThread(std::move(work)));
    thread->start();
    if (thread->isRunning())
        return thread;
    // Not running: done already, or never made (which Windows reports as
    // finished).
    {
        const std::lock_guard<std::mutex> lock(thread->m_mutex);
        if (thread->m_started)
            return thread;
        thread->m_done = true; // nothing to wait for
    }
    return nullptr;
}

void WorkerThread::run()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_started = true;
    }
    m_work();
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_done = true;
    m_ended.notify_all();
}

} // namespace quarnel
