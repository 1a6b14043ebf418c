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

QString TouchedPaths::folderKey(const QString &folder)
{
    const auto known = m_folders.constFind(folder);
    if (known != m_folders.constEnd())
        return known.value();
#ifdef Q_OS_UNIX
    // Its device and inode, as the system finds it: through every link and
    // "..", the way it finds the files in it.
    struct stat status;
    const QString key = ::stat(QFile::encodeName(folder).constData(), &status) == 0
                            ? QStringLiteral("%1:%2").arg(status.st_dev).arg(status.st_ino)
                            : folder;
#else
    // Windows takes ".." by its letters, and its names without case.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    const QString key = (canonical.isEmpty() ? QDir::cleanPath(QFileInfo(folder).absoluteFilePath())
                                             : canonical).toCaseFolded();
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
    return keyOf(folderKey(folder) + QLatin1Char('/') + name);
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

OrderedJobs::OrderedJobs(int count, const QVector<QVector<FileKey>> &touched)
    : m_state(std::size_t(count), Waiting), m_before(std::size_t(count)), m_waiting(count)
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

void OrderedJobs::runAll(int workers, const std::function<void(int)> &run,
                         const std::function<void(int)> &report, const std::function<bool()> &stopping)
{
    std::vector<std::thread> helpers;
    for (int i = 1; i < std::min(workers, int(m_state.size())); ++i) {
        try {
            helpers.emplace_back(&OrderedJobs::work, this, std::cref(run), std::cref(report), std::cref(stopping));
        } catch (const std::system_error &) {
            break; // no more threads to be had: fewer do the work
        }
    }
    work(run, report, stopping);
    for (std::thread &helper : helpers)
        helper.join();
}

bool OrderedJobs::awaitTurn(int job, const std::function<bool()> &stopping)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        if (stopping())
            return false;
        if (m_reported >= job)
            return true;
        m_changed.wait_for(lock, kStopPoll);
    }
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
            reportDone(report);
        }
        int job = -1;
        while ((job = nextReady()) < 0 && m_waiting > 0 && !stopping())
            m_changed.wait_for(lock, kStopPoll);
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
        reportDone(report);
    }
}

// Reports the jobs that are done, up to the first that is not.
void OrderedJobs::reportDone(const std::function<void(int)> &report)
{
    while (m_reported < int(m_state.size()) && m_state[std::size_t(m_reported)] != Waiting
           && m_state[std::size_t(m_reported)] != Running)
        report(m_reported++);
    m_changed.notify_all();
}

// Jobs before the first unreported one are all done.
int OrderedJobs::nextReady() const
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

} // namespace quarnel
