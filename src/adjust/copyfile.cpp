#include "copyfile.h"

#include "fileaccess.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#ifdef Q_OS_UNIX
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QSaveFile>
#endif

namespace quarnel {

namespace {

const char kFolderInTheWay[] = "a folder of that name is in the way";

} // namespace

#ifdef Q_OS_UNIX

namespace {

// Writes to a file descriptor, and notes that what it holds is no longer
// all on disk.
class DescriptorWriter : public QIODevice
{
public:
    DescriptorWriter(int fd, bool *synced) : m_fd(fd), m_synced(synced) {}
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        ssize_t written;
        do {
            written = ::write(m_fd, data, std::size_t(size));
        } while (written < 0 && errno == EINTR);
        if (written < 0) {
            setErrorString(qt_error_string(errno));
            return -1;
        }
        *m_synced = false;
        return written;
    }

private:
    const int m_fd;
    bool *const m_synced;
};

// `path` and a dot and six random letters, for a name of its own.
QByteArray temporaryName(const QByteArray &path)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    QByteArray name = path + '.';
    for (int i = 0; i < 6; ++i)
        name += letters[random() % (sizeof letters - 1)];
    return name;
}

// Gives the file without a name open at `fd` the name `name`, as linkat()
// does. By the descriptor itself where the system allows it (Linux 6.10 on,
// or a process that may read any folder); else through /proc, which costs
// a walk through it each time.
int nameFile(int fd, const QByteArray &name)
{
    static std::atomic<bool> byDescriptor{true};
    if (byDescriptor.load(std::memory_order_relaxed)) {
        if (::linkat(fd, "", AT_FDCWD, name.constData(), AT_EMPTY_PATH) == 0)
            return 0;
        if (errno != ENOENT && errno != EPERM)
            return -1;
        // Not allowed here (or the folder is gone, which the other way says too).
        byDescriptor.store(false, std::memory_order_relaxed);
    }
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    return ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW);
}

// A file without a name until it is committed (O_TMPFILE, given one by
// its descriptor or through /proc): a program stopped in the middle, even
// killed, leaves no half-made copy lying about. Elsewhere, a file of its
// own name beside the copy, removed if the copy is dropped. A copy that is made durable
// ahead of its commit is not flushed again as it takes its place: the
// toolkit's QSaveFile would, which makes the batch command, which puts its
// copies in their places one after another, wait for the disk once more for
// each.
class UnixCopyFile : public CopyFile
{
public:
    UnixCopyFile(int fd, const QByteArray &copyPath, const QByteArray &temporaryPath, bool replacing)
        : m_fd(fd), m_copyPath(copyPath), m_temporaryPath(temporaryPath), m_replacing(replacing),
          m_writer(fd, &m_synced)
    {
        m_writer.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    ~UnixCopyFile() override
    {
        m_writer.close();
        ::close(m_fd);
        if (!m_committed && !m_temporaryPath.isEmpty())
            ::unlink(m_temporaryPath.constData());
    }

    QIODevice &device() override { return m_writer; }
    QString syncAhead() override { return sync(); }
    QString commit() override;

private:
    QString sync();

    const int m_fd;
    const QByteArray m_copyPath;
    QByteArray m_temporaryPath; // empty while it has no name
    const bool m_replacing;     // an earlier copy stood there when it was made
    bool m_synced = true;
    bool m_committed = false;
    DescriptorWriter m_writer;
};

QString UnixCopyFile::sync()
{
    if (m_synced)
        return QString();
    int result;
    do {
        result = ::fdatasync(m_fd);
    } while (result != 0 && errno == EINTR);
    if (result != 0)
        return qt_error_string(errno);
    m_synced = true;
    return QString();
}

QString UnixCopyFile::commit()
{
    QString problem = sync();
    if (!problem.isEmpty())
        return problem;
    // Nothing to replace: the copy's own name at once, which no other file
    // can have taken meanwhile (a link never replaces what stands there).
    if (m_temporaryPath.isEmpty() && !m_replacing) {
        if (nameFile(m_fd, m_copyPath) == 0) {
            m_committed = true;
            return QString();
        }
        if (errno != EEXIST)
            return qt_error_string(errno);
    }
    // A name of its own first, then in the place of what stands there: a
    // link cannot take the place of a file.
    for (int attempt = 0; m_temporaryPath.isEmpty(); ++attempt) {
        const QByteArray name = temporaryName(m_copyPath);
        if (nameFile(m_fd, name) == 0)
            m_temporaryPath = name;
        else if (errno != EEXIST || attempt == 100)
            return qt_error_string(errno);
    }
    if (::rename(m_temporaryPath.constData(), m_copyPath.constData()) != 0)
        return qt_error_string(errno);
    m_committed = true;
    return QString();
}

} // namespace

std::unique_ptr<CopyFile> createCopyFile(const QString &copyPath, bool replacing, QString *problem)
{
    const QByteArray path = QFile::encodeName(copyPath);
    // The earlier copy, if any: as QSaveFile does, the new one keeps its
    // permissions, and one that may not be written is not replaced.
    struct stat earlier;
    replacing = replacing && ::stat(path.constData(), &earlier) == 0;
    if (replacing && S_ISDIR(earlier.st_mode)) {
        *problem = QLatin1String(kFolderInTheWay);
        return nullptr;
    }
    if (replacing && ::access(path.constData(), W_OK) != 0) {
        *problem = QStringLiteral("the earlier copy may not be written: %1").arg(qt_error_string(errno));
        return nullptr;
    }
    const int slash = int(path.lastIndexOf('/'));
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
    static const bool canName = ::access("/proc/self/fd", X_OK) == 0;
    int fd = canName ? ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666) : -1;
    QByteArray temporaryPath;
    // Where a file without a name cannot be had, one with a name.
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporaryPath = temporaryName(path);
        fd = ::open(temporaryPath.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        *problem = qt_error_string(errno);
        return nullptr;
    }
    if (replacing && ::fchmod(fd, earlier.st_mode & 07777) != 0) {
        *problem = qt_error_string(errno);
        ::close(fd);
        if (!temporaryPath.isEmpty())
            ::unlink(temporaryPath.constData());
        return nullptr;
    }
    return std::unique_ptr<CopyFile>(new UnixCopyFile(fd, path, temporaryPath, replacing));
}

#else

namespace {

// The toolkit's QSaveFile, after the earlier copy is free to be replaced.
class SaveFileCopy : public CopyFile
{
public:
    explicit SaveFileCopy(const QString &copyPath) : m_file(copyPath), m_copyPath(copyPath) {}

    bool open(QString *problem)
    {
        // Unbuffered: the run writes in large blocks of its own, and a
        // write that fails part way says why when it is tried again.
        if (m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return true;
        *problem = QFileInfo(m_copyPath).isDir() ? QLatin1String(kFolderInTheWay) : m_file.errorString();
        return false;
    }
    QIODevice &device() override { return m_file; }
    // Its commit flushes the file whatever was flushed before, and Wine's
    // server flushes one file at a time whichever thread asks: a flush of
    // its own ahead would only double the wait.
    QString syncAhead() override { return m_file.flush() ? QString() : m_file.errorString(); }
    QString commit() override
    {
        // The earlier copy may be held for a moment by another program.
        const QString held = waitUntilReplaceable(m_copyPath);
        if (!held.isEmpty()) {
            m_file.cancelWriting();
            m_file.commit(); // only removes what was written
            return held;
        }
        return m_file.commit() ? QString() : m_file.errorString();
    }

private:
    QSaveFile m_file;
    const QString m_copyPath;
};

} // namespace

std::unique_ptr<CopyFile> createCopyFile(const QString &copyPath, bool, QString *problem)
{
    std::unique_ptr<SaveFileCopy> file(new SaveFileCopy(copyPath));
    if (!file->open(problem))
        return nullptr;
    return file;
}

#endif

} // namespace quarnel
