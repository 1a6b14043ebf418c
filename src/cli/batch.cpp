#include "batch.h"

#include "adjustmentrun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace quarnel {

namespace {

// Which job may run next, and which results may be reported.
class Schedule
{
public:
    Schedule(int count, const QVector<QVector<FileKey>> &touched)
        : m_state(std::size_t(count), Waiting), m_before(std::size_t(count)), m_waiting(count)
    {
        // Each job waits for the last earlier job that touched each of its
        // paths; that one waits for the one before it, and so on.
        QHash<FileKey, int> lastToucher;
        for (int job = 0; job < touched.size(); ++job) {
            for (const FileKey path : touched.at(job)) {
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

QString TouchedPaths::folderKey(const QString &folder)
{
    const auto known = m_folders.constFind(folder);
    if (known != m_folders.constEnd())
        return known.value();
#ifdef Q_OS_UNIX
    // Its device and inode: one call, whatever links lead to it.
    struct stat status;
    const QString key = ::stat(QFile::encodeName(folder).constData(), &status) == 0
                            ? QStringLiteral("%1:%2").arg(status.st_dev).arg(status.st_ino)
                            : folder;
#else
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    const QString key = (canonical.isEmpty() ? folder : canonical).toCaseFolded();
#endif
    m_folders.insert(folder, key);
    return key;
}

QString TouchedPaths::entryKey(const QString &path)
{
    const QFileInfo info(path);
#ifdef Q_OS_WIN
    const QString name = info.fileName().toCaseFolded();
#else
    const QString name = info.fileName();
#endif
    return folderKey(QDir::cleanPath(info.absolutePath())) + QLatin1Char('/') + name;
}

namespace {

// FNV-1a over the text's UTF-16 units.
FileKey keyOf(const QString &text)
{
    FileKey key = 14695981039346656037u;
    for (const QChar c : text) {
        key ^= c.unicode();
        key *= 1099511628211u;
    }
    return key;
}

} // namespace

QVector<FileKey> TouchedPaths::of(const QString &file)
{
    // The copy is an entry beside the log: the run replaces whatever is
    // there, a link included, never what a link leads to. The log is read
    // where it is, through a link if it is one.
    const QFileInfo log(file);
    const QString read = log.isSymLink() && !log.canonicalFilePath().isEmpty() ? log.canonicalFilePath() : file;
    return {keyOf(entryKey(read)), keyOf(entryKey(adjustedPath(file)))};
}

void runInOrder(int count, int workers, const QVector<QVector<FileKey>> &touched,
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
