#include "batch.h"

#include "adjustmentrun.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace quarnel {

namespace {

// A path as the file system resolves it: links and "..", and on Windows the
// case of the letters, make no difference. A file that does not exist yet
// is named by its folder's resolved path.
QString resolved(const QString &path)
{
    const QFileInfo info(path);
    QString key = info.canonicalFilePath();
    if (key.isEmpty() || info.isSymLink()) {
        // The run replaces a link at the copy's place, never its target.
        const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
        key = QDir::cleanPath((folder.isEmpty() ? info.absolutePath() : folder) + QLatin1Char('/')
                              + info.fileName());
    }
#ifdef Q_OS_WIN
    key = key.toCaseFolded();
#endif
    return key;
}

// Which job may run next, and which results may be reported.
class Schedule
{
public:
    Schedule(int count, const QVector<QStringList> &touched)
        : m_state(std::size_t(count), Waiting), m_before(std::size_t(count)), m_waiting(count)
    {
        // Each job waits for the last earlier job that touched each of its
        // paths; that one waits for the one before it, and so on.
        QHash<QString, int> lastToucher;
        for (int job = 0; job < count; ++job) {
            for (const QString &path : touched.at(job)) {
                const auto earlier = lastToucher.constFind(path);
                if (earlier != lastToucher.constEnd() && earlier.value() != job)
                    m_before[std::size_t(job)].push_back(earlier.value());
                lastToucher.insert(path, job);
            }
        }
    }

    void work(const std::function<void(int)> &run, const std::function<void(int)> &report)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            int job = -1;
            m_changed.wait(lock, [&] { return (job = nextReady()) >= 0 || m_waiting == 0; });
            if (job < 0)
                return;
            m_state[std::size_t(job)] = Running;
            --m_waiting;
            lock.unlock();
            run(job);
            lock.lock();
            m_state[std::size_t(job)] = Done;
            while (m_reported < int(m_state.size()) && m_state[std::size_t(m_reported)] == Done)
                report(m_reported++);
            m_changed.notify_all();
        }
    }

private:
    enum State { Waiting, Running, Done };

    // Jobs before the first unreported one are all done.
    int nextReady() const
    {
        for (int job = m_reported; job < int(m_state.size()); ++job) {
            if (m_state[std::size_t(job)] != Waiting)
                continue;
            bool ready = true;
            for (const int earlier : m_before[std::size_t(job)])
                ready = ready && m_state[std::size_t(earlier)] == Done;
            if (ready)
                return job;
        }
        return -1;
    }
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<State> m_state;
    std::vector<std::vector<int>> m_before;
    int m_waiting;
    int m_reported = 0;
};

} // namespace

QStringList pathsTouchedBy(const QString &file)
{
    return {resolved(file), resolved(adjustedPath(file))};
}

void runInOrder(int count, int workers, const QVector<QStringList> &touched,
                const std::function<void(int)> &run, const std::function<void(int)> &report)
{
    Schedule schedule(count, touched);
    std::vector<std::thread> helpers;
    for (int i = 1; i < std::min(workers, count); ++i) {
        try {
            helpers.emplace_back(&Schedule::work, &schedule, std::cref(run), std::cref(report));
        } catch (const std::system_error &) {
            break; // no more threads to be had: fewer do the work
        }
    }
    schedule.work(run, report);
    for (std::thread &helper : helpers)
        helper.join();
}

} // namespace quarnel
