// The system's files as the run needs them, on Unix: opening a log (a FIFO,
// a folder, a device), the rights and identity of a file, what stands at
// the copy's place, and syncing a folder.

#include "fileaccess.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <initializer_list>
#include <vector>

namespace quarnel {

namespace {

const char kUseStandardInput[] = "; to adjust standard input, give - as the file";

} // namespace

QString folderOf(const QString &path)
{
    const int slash = int(path.lastIndexOf(QLatin1Char('/')));
    return slash < 0 ? QStringLiteral(".") : slash == 0 ? path.left(1) : path.left(slash);
}

QString linkTarget(const QString &path)
{
    char target[4096];
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), target, sizeof target);
    if (length <= 0 || std::size_t(length) >= sizeof target)
        return QString();
    const QString decoded = QFile::decodeName(QByteArray::fromRawData(target, int(length)));
    if (decoded.startsWith(QLatin1Char('/')))
        return decoded;
    return folderOf(path) + QLatin1Char('/') + decoded;
}

namespace {

// How often a wait for a pipe's writer asks whether to stop.
constexpr int kPollMilliseconds = 100;

// A descriptor to read a log from, closed with the reader where it is the
// reader's own.
class DescriptorReader : public QIODevice
{
public:
    DescriptorReader(int fd, bool ownsFd) : m_fd(fd), m_ownsFd(ownsFd) {}
    ~DescriptorReader() override
    {
        close();
        if (m_ownsFd)
            ::close(m_fd);
    }

protected:
    qint64 writeData(const char *, qint64) override { return -1; }

    const int m_fd;
    const bool m_ownsFd;
};

// A pipe read as its data comes, as cat reads one: each read waits, in short
// polls that ask whether to stop, until data or the writer's end is there,
// and then takes what there is. A descriptor of our own is made
// non-blocking and read before any poll: a FIFO whose writer left before we
// opened it polls as though the writer were still to come, though reading
// it gives its end at once.
class PipeReader : public DescriptorReader
{
public:
    // `ownsFd`: the descriptor is ours, non-blocking, and closed with us.
    PipeReader(int fd, bool ownsFd, StopCheck stop) : DescriptorReader(fd, ownsFd), m_stop(std::move(stop)) {}

    bool isSequential() const override { return true; }

    // Until data or the writer's end is there; false, with the reason, when
    // told to stop or when polling fails.
    bool waitUntilReadable()
    {
        pollfd wanted{m_fd, POLLIN, 0};
        for (;;) {
            const int ready = ::poll(&wanted, 1, kPollMilliseconds);
            if (ready > 0)
                return true; // data, the writer's end or an error: read() tells which
            if (ready < 0 && errno != EINTR) {
                setErrorString(qt_error_string(errno));
                return false;
            }
            if (m_stop && m_stop()) {
                setErrorString(QStringLiteral("stopped while waiting for the pipe's writer"));
                return false;
            }
        }
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        for (bool poll = !m_ownsFd;; poll = true) {
            if (poll && !waitUntilReadable())
                return -1;
            const ssize_t got = ::read(m_fd, data, std::size_t(maxSize));
            if (got >= 0)
                return got;
            if (errno != EINTR && errno != EAGAIN) {
                setErrorString(qt_error_string(errno));
                return -1;
            }
        }
    }

private:
    const StopCheck m_stop;
};

// A regular file read by its descriptor, one call to the system a read.
// The toolkit's file reads again until its buffer is full or the file ends
// (a second read at the end of every small log), and asks the system about
// the file twice as it takes over the descriptor.
class FileReader : public DescriptorReader
{
public:
    explicit FileReader(int fd) : DescriptorReader(fd, true) {}

    bool isSequential() const override { return false; }
    qint64 size() const override
    {
        struct stat status;
        return ::fstat(m_fd, &status) == 0 ? qint64(status.st_size) : 0;
    }
    bool seek(qint64 pos) override
    {
        if (!QIODevice::seek(pos))
            return false;
        if (::lseek(m_fd, off_t(pos), SEEK_SET) != off_t(pos)) {
            setErrorString(qt_error_string(errno));
            return false;
        }
        return true;
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        for (;;) {
            const ssize_t got = ::read(m_fd, data, std::size_t(maxSize));
            if (got >= 0)
                return got;
            if (errno != EINTR) {
                setErrorString(qt_error_string(errno));
                return -1;
            }
        }
    }
};

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Why the file `status` describes cannot be a log to copy beside itself.
QString refusedKind(const struct stat &status, int fd)
{
    if (S_ISDIR(status.st_mode))
        return QStringLiteral("it is a folder");
    if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode))
        return QStringLiteral("it is a device, not a file") + QLatin1String(kUseStandardInput);
    if (S_ISREG(status.st_mode))
        return QString();
    struct stat standardInput;
    if (::fstat(STDIN_FILENO, &standardInput) == 0 && sameFile(standardInput, status))
        return QStringLiteral("it is this program's own standard input") + QLatin1String(kUseStandardInput);
    // A pipe that is no FIFO in a folder (/dev/fd/N of a shell's <(...)).
    constexpr decltype(statfs::f_type) kPipeFileSystem = 0x50495045;
    struct statfs fileSystem;
    if (S_ISFIFO(status.st_mode) && ::fstatfs(fd, &fileSystem) == 0 && fileSystem.f_type == kPipeFileSystem)
        return QStringLiteral("it is a pipe, not a file in a folder") + QLatin1String(kUseStandardInput);
    return QString();
}

} // namespace

std::unique_ptr<QIODevice> openInput(const QString &path, const StopCheck &stop, qint64 *size,
                                     QString *problem, LogRights *rights)
{
    // Without waiting, so that a FIFO is opened whether or not a writer is
    // there yet; the wait comes after, where it can be stopped.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *problem = qt_error_string(errno);
        return nullptr;
    }
    struct stat status;
    *problem = ::fstat(fd, &status) == 0 ? refusedKind(status, fd) : qt_error_string(errno);
    if (!problem->isEmpty()) {
        ::close(fd);
        return nullptr;
    }
    *size = S_ISREG(status.st_mode) ? qint64(status.st_size) : -1;
    if (rights)
        *rights = {true, quint32(status.st_mode & 07777), quint32(status.st_uid), quint32(status.st_gid)};
    if (S_ISFIFO(status.st_mode)) {
        // Waits for the writer, as a blocking open would, and reads it to
        // the end: a writer that comes and goes without writing leaves an
        // empty log.
        std::unique_ptr<PipeReader> pipe(new PipeReader(fd, true, stop));
        if (!pipe->waitUntilReadable() || !pipe->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            *problem = pipe->errorString();
            return nullptr;
        }
        return pipe;
    }
    // A regular file never waits, non-blocking or not: read it as usual.
    // Unbuffered: the run reads in large blocks of its own.
    std::unique_ptr<FileReader> file(new FileReader(fd));
    file->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    return file;
}

std::unique_ptr<QIODevice> openStandardInput(const StopCheck &stop, QString *problem)
{
    struct stat status;
    if (::fstat(STDIN_FILENO, &status) != 0) {
        *problem = qt_error_string(errno);
        return nullptr;
    }
    if (S_ISDIR(status.st_mode)) {
        *problem = QStringLiteral("it is a folder");
        return nullptr;
    }
    // Polled before each read, its flags left as they are: a terminal is
    // shared with the shell.
    std::unique_ptr<PipeReader> input(new PipeReader(STDIN_FILENO, false, stop));
    input->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    return input;
}

std::unique_ptr<QIODevice> openStandardOutput(QString *problem)
{
    std::unique_ptr<QFile> output(new QFile);
    if (!output->open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        *problem = output->errorString();
        return nullptr;
    }
    return output;
}

FileIdentity identityOf(const struct stat &status)
{
    return {quint64(status.st_dev), quint64(status.st_ino),
            qint64(status.st_ctim.tv_sec) * 1000000000 + status.st_ctim.tv_nsec};
}

QString syncFolderOf(const QString &path)
{
    const int fd = ::open(QFile::encodeName(folderOf(path)).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return qt_error_string(errno);
    int result;
    do {
        result = ::fsync(fd);
    } while (result != 0 && errno == EINTR);
    // A file system that cannot sync a folder (EINVAL) writes its names as
    // it can; there is nothing more to wait for.
    const int error = result != 0 && errno != EINVAL ? errno : 0;
    ::close(fd);
    return error != 0 ? qt_error_string(error) : QString();
}

namespace {

// The file systems of the system's own folders, where no copy is made:
// devices, processes, the kernel's objects and terminals. /dev counts only
// where it is a file system of its own, as it is nearly everywhere (its
// /dev/shm is yet another, for files).
std::vector<dev_t> systemFileSystems()
{
    std::vector<dev_t> found;
    struct stat root;
    if (::stat("/", &root) != 0)
        return found;
    for (const char *folder : {"/dev", "/proc", "/sys", "/dev/pts"}) {
        struct stat status;
        if (::stat(folder, &status) == 0 && status.st_dev != root.st_dev)
            found.push_back(status.st_dev);
    }
    return found;
}

// `outputPath` with its folder as the system resolves it; the path as it is
// where the folder cannot be resolved.
QString resolvedCopyPath(const QString &outputPath)
{
    const QString folder = folderOf(outputPath);
    // Links alone lead the temporary file and the copy to the same folder:
    // only ".." after a link is taken apart differently by its letters.
    if (!(QLatin1Char('/') + folder + QLatin1Char('/')).contains(QLatin1String("/../")))
        return outputPath;
    char resolved[PATH_MAX];
    if (!::realpath(QFile::encodeName(folder).constData(), resolved))
        return outputPath;
    QString path = QFile::decodeName(resolved);
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path + outputPath.mid(outputPath.lastIndexOf(QLatin1Char('/')) + 1);
}

// Whether the folder `folder` is one of the system's own.
bool isSystemFolder(const QByteArray &folder)
{
    static const std::vector<dev_t> systemDevices = systemFileSystems();
    struct stat status;
    return ::stat(folder.constData(), &status) == 0
           && std::find(systemDevices.begin(), systemDevices.end(), status.st_dev) != systemDevices.end();
}

// What stands at `path`; false, with the system's words in `problem`, where
// no copy can have that name at all.
bool findOccupant(const QByteArray &path, CopyOccupant *occupant, QString *problem)
{
    *occupant = CopyOccupant();
    struct stat status;
    if (::lstat(path.constData(), &status) != 0) {
        // A name its file system cannot hold is found out here, before the
        // log is read, not as the copy is named at the end.
        if (errno != ENAMETOOLONG)
            return true;
        *problem = qt_error_string(errno);
        return false;
    }
    occupant->kind = S_ISLNK(status.st_mode) ? CopyOccupant::Link : CopyOccupant::Entry;
    occupant->identity = identityOf(status);
    occupant->mode = quint32(status.st_mode);
    occupant->isFolder = S_ISDIR(status.st_mode);
    return true;
}

} // namespace

bool findCopyPlace(const QString &outputPath, const LogRights &log, CopyPlace *place, QString *problem)
{
    place->path = resolvedCopyPath(outputPath);
    place->systemPath = QFile::encodeName(place->path);
    place->systemFolder = QFile::encodeName(folderOf(place->path));
    place->log = log;
    if (isSystemFolder(place->systemFolder)) {
        *problem = QStringLiteral("its copy would be made in %1, which holds the system's devices and processes, "
                                  "not files")
                       .arg(folderOf(place->path))
                   + QLatin1String(kUseStandardInput);
        return false;
    }
    return findOccupant(place->systemPath, &place->agreed, problem);
}

} // namespace quarnel
