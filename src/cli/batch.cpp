#include "batch.h"

#include "adjustmentrun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <system_error>
#include <thread>

namespace quarnel {

namespace {

// How often a wait asks whether the batch is stopping: a signal cannot wake
// a waiting thread.
constexpr std::chrono::milliseconds kStopPoll(50);

// FNV-1a, from `key` on, over the bytes of `data` and then the text's
// UTF-16 units.
constexpr FileKey kNoKey = 14695981039346656037u;
template<class Data>
FileKey keyOf(FileKey key, const Data &data, const QString &text = QString())
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(&data);
    for (std::size_t i = 0; i < sizeof data; ++i) {
        key ^= bytes[i];
        key *= 1099511628211u;
    }
    for (const QChar c : text) {
        key ^= c.unicode();
        key *= 1099511628211u;
    }
    return key;
}

// The folder part of `path` as written ("." for a bare name), and its name.
void splitPath(const QString &path, QString *folder, QString *name)
{
    const int slash = int(path.lastIndexOf(QLatin1Char('/')));
    *folder = slash < 0 ? QStringLiteral(".") : slash == 0 ? QStringLiteral("/") : path.left(slash);
    *name = path.mid(slash + 1);
}

// Where the link at `path` leads, as a path; empty if it is no link.
QString linkTarget(const QString &path)
{
#ifdef Q_OS_UNIX
    QByteArray target(4096, Qt::Uninitialized);
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), target.data(), std::size_t(target.size()));
    if (length <= 0 || length >= target.size())
        return QString();
    target.resize(int(length));
    const QString decoded = QFile::decodeName(target);
    if (decoded.startsWith(QLatin1Char('/')))
        return decoded;
    QString folder, name;
    splitPath(path, &folder, &name);
    return folder + QLatin1Char('/') + decoded;
#else
    Q_UNUSED(path)
    return QString();
#endif
}

} // namespace

FileKey TouchedPaths::folderKey(const QString &folder)
{
    const auto known = m_folders.constFind(folder);
    if (known != m_folders.constEnd())
        return known.value();
#ifdef Q_OS_UNIX
    // Its device and inode, as the system finds it: through every link and
    // "..", the way it finds the files in it. One that cannot be asked
    // (not there yet, say) by its name.
    struct stat status;
    const FileKey key = ::stat(QFile::encodeName(folder).constData(), &status) == 0
                            ? keyOf(keyOf(kNoKey, status.st_dev), status.st_ino)
                            : keyOf(kNoKey, '?', folder);
#else
    // Windows takes ".." by its letters, and its names without case.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    const FileKey key = keyOf(kNoKey, '?', (canonical.isEmpty() ? QDir::cleanPath(QFileInfo(folder).absoluteFilePath())
                                                                 : canonical).toCaseFolded());
#endif
    m_folders.insert(folder, key);
    return key;
}

FileKey TouchedPaths::entryKey(const QString &path)
{
    QString folder, name;
    splitPath(QDir::fromNativeSeparators(path), &folder, &name);
#ifdef Q_OS_WIN
    name = name.toCaseFolded();
#endif
    return keyOf(folderKey(folder), '/', name);
}

QVector<FileKey> TouchedPaths::of(const QString &file)
{
    if (file == QLatin1String("-"))
        return {kStandardStreams};
    // The copy first, then the log and each name its links lead through.
    QVector<FileKey> keys = {entryKey(adjustedPath(file)), entryKey(file)};
    QString path = file;
    for (int hops = 0; hops < 40; ++hops) {
        path = linkTarget(path);
        if (path.isEmpty())
            break;
        keys.append(entryKey(path));
    }
    return keys;
}

QVector<QVector<FileKey>> touchedByEach(const QStringList &files, int threads)
{
    QVector<QVector<FileKey>> touched(files.size());
    // A share of the files for each thread, each thread with its own
    // folders asked.
    const auto share = [&](int from, int to) {
        TouchedPaths paths;
        for (int i = from; i < to; ++i)
            touched[i] = paths.of(files.at(i));
    };
    constexpr int kFilesWorthAThread = 256;
    const int count = int(std::max(1, std::min(threads, int(files.size()) / kFilesWorthAThread)));
    std::vector<std::thread> helpers;
    for (int t = 1; t < count; ++t) {
        try {
            helpers.emplace_back(share, int(qint64(files.size()) * t / count), int(qint64(files.size()) * (t + 1) / count));
        } catch (const std::system_error &) {
            share(int(qint64(files.size()) * t / count), int(qint64(files.size()) * (t + 1) / count));
        }
    }
    share(0, int(files.size() / count));
    for (std::thread &helper : helpers)
        helper.join();
    return touched;
}

OrderedJobs::OrderedJobs(int count, const QVector<QVector<FileKey>> &touched, int window)
    : m_state(std::size_t(count), Waiting), m_before(std::size_t(count)), m_window(std::max(1, window)),
      m_waiting(count)
{
    // Each job waits for the last earlier job that touched each of its
    // files; that one waits for the one before it, and so on.
    QHash<FileKey, int> lastToucher;
    for (int job = 0; job < touched.size(); ++job) {
        for (const FileKey file : touched.at(job)) {
            const auto earlier = lastToucher.constFind(file);
            if (earlier != lastToucher.constEnd() && earlier.value() != job)
                m_before[std::size_t(job)].push_back(earlier.value());
            lastToucher.insert(file, job);
        }
    }
}

void OrderedJobs::runAll(int workers, int active, const std::function<void(int)> &run,
                         const std::function<void(int)> &report, const std::function<bool()> &stopping)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_run = &run;
    m_report = &report;
    m_stopping = &stopping;
    m_workers = std::max(1, std::min(workers, int(m_state.size())));
    m_active = 1;
    startWorkers(std::min(active, m_workers));
    lock.unlock();
    work(run, report, stopping);
    // Workers that activateAll() starts late find nothing left to do.
    for (;;) {
        lock.lock();
        std::vector<std::thread> helpers = std::move(m_helpers);
        m_helpers.clear();
        lock.unlock();
        if (helpers.empty())
            break;
        for (std::thread &helper : helpers)
            helper.join();
    }
}

// Starts threads up to `count` workers, the calling thread among them.
void OrderedJobs::startWorkers(int count)
{
    for (; m_active < count; ++m_active) {
        try {
            m_helpers.emplace_back(&OrderedJobs::work, this, std::cref(*m_run), std::cref(*m_report),
                                   std::cref(*m_stopping));
        } catch (const std::system_error &) {
            m_workers = m_active; // no more threads to be had: fewer do the work
            return;
        }
    }
}

void OrderedJobs::activateAll()
{
    // Threads that are not needed are not started: waiting ones would still
    // take turns with those at work.
    const std::lock_guard<std::mutex> lock(m_mutex);
    startWorkers(m_workers);
}

void OrderedJobs::work(const std::function<void(int)> &run, const std::function<void(int)> &report,
                       const std::function<bool()> &stopping)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        if (stopping() && m_waiting > 0) {
            // Nothing more starts; what ran is still reported.
            for (State &state : m_state) {
                if (state == Waiting)
                    state = Skipped;
            }
            m_waiting = 0;
            reportDone(lock, report);
        }
        int job = -1;
        while ((job = nextReady()) < 0 && m_waiting > 0 && !stopping()) {
            // The jobs in reach wait for others to finish.
            ++m_idleWorkers;
            m_changed.wait_for(lock, kStopPoll);
            --m_idleWorkers;
        }
        if (job < 0) {
            if (m_waiting > 0)
                continue; // stopping: skip the rest above
            return;
        }
        m_state[std::size_t(job)] = Running;
        --m_waiting;
        lock.unlock();
        run(job);
        lock.lock();
        m_state[std::size_t(job)] = Done;
        reportDone(lock, report);
    }
}

// Finishes the jobs that are done, in order, up to the first that is not,
// unless another thread is at it already: it finds those done meanwhile.
void OrderedJobs::reportDone(std::unique_lock<std::mutex> &lock, const std::function<void(int)> &report)
{
    if (m_reporting)
        return;
    m_reporting = true;
    while (m_reported < int(m_state.size()) && m_state[std::size_t(m_reported)] != Waiting
           && m_state[std::size_t(m_reported)] != Running) {
        const int job = m_reported;
        lock.unlock();
        report(job);
        lock.lock();
        ++m_reported;
        // Jobs that waited for it, or for room in the window, may start.
        if (m_idleWorkers > 0)
            m_changed.notify_all();
    }
    m_reporting = false;
}

// A job waiting within the window whose earlier jobs in common are finished.
int OrderedJobs::nextReady() const
{
    const int end = int(std::min<std::size_t>(m_state.size(), std::size_t(m_reported) + std::size_t(m_window)));
    for (int job = m_reported; job < end; ++job) {
        if (m_state[std::size_t(job)] != Waiting)
            continue;
        bool ready = true;
        for (const int earlier : m_before[std::size_t(job)])
            ready = ready && earlier < m_reported;
        if (ready)
            return job;
    }
    return -1;
}

} // namespace quarnel
