// The copy's file on Unix: made unnamed (O_TMPFILE, or under a hidden
// temporary name) beside the log, with no more rights than the log, and
// named only once complete, without replacing a file that nobody agreed to
// replace.

#include "copyfile.h"

#include "fileaccess.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace quarnel {

namespace {

const char kFolderInTheWay[] = "a folder of that name is in the way";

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

// A name of its own beside the copy in `folder`: short and of one length
// whatever the copy's (any copy whose name fits can be made and replaced),
// and hidden, as a file that is not for the user.
QByteArray temporaryName(const QByteArray &folder)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    QByteArray name = folder + "/.quarnel-";
    for (int i = 0; i < 6; ++i)
        name += letters[random() % (sizeof letters - 1)];
    return name;
}

// How a file made without a name (O_TMPFILE) gets one.
enum class Naming { Unknown, ByDescriptor, ThroughProc, Impossible };
std::atomic<Naming> naming{Naming::Unknown};

// Finds out, with the first such file, `fd` in `folder`, how files without
// a name can be given one here: by the descriptor itself (Linux 6.10 on, or
// a process that may read any folder), else through /proc (missing in many
// chroots and containers), else not at all. Asking to link the file to the
// folder's own name makes nothing: allowed, it says that name exists.
Naming namingOf(int fd, const QByteArray &folder)
{
    Naming found = naming.load(std::memory_order_relaxed);
    if (found != Naming::Unknown)
        return found;
    if (::linkat(fd, "", AT_FDCWD, folder.constData(), AT_EMPTY_PATH) != 0 && errno == EEXIST)
        found = Naming::ByDescriptor;
    else
        found = ::access("/proc/self/fd", X_OK) == 0 ? Naming::ThroughProc : Naming::Impossible;
    naming.store(found, std::memory_order_relaxed);
    return found;
}

// Gives the file without a name open at `fd` the name `name`, as linkat()
// does; never in the place of another.
int nameFile(int fd, const QByteArray &name)
{
    if (naming.load(std::memory_order_relaxed) == Naming::ByDescriptor)
        return ::linkat(fd, "", AT_FDCWD, name.constData(), AT_EMPTY_PATH);
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    return ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW);
}

// Gives the file at `from` the free name `to`, never in the place of
// another: EEXIST where one stands there.
int renameToFreeName(const QByteArray &from, const QByteArray &to)
{
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
#endif
    // A file system that cannot refuse to replace: asked just before.
    struct stat status;
    if (::lstat(to.constData(), &status) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::rename(from.constData(), to.constData());
}

// A change of owner or permissions that a file system which keeps none
// (FAT and exFAT, through FUSE or not) refuses.
bool unsupportedHere(int error)
{
    return error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP || error == EPERM;
}

// The read rights that a copy owned by `owner` and `group` may have: none
// that the log does not give the same people. Whoever owns the copy but
// not the log could read the log, or the run would not have its bytes.
mode_t readableAsTheLog(const LogRights &log, uid_t owner, gid_t group)
{
    if (!log.known)
        return 0444;
    const mode_t others = log.mode & S_IROTH;
    const mode_t inGroup = group == log.group ? log.mode & S_IRGRP : others << 3;
    const mode_t byOwner = owner == log.owner ? log.mode & S_IRUSR : S_IRUSR;
    return others | inGroup | byOwner;
}

uid_t effectiveUser()
{
    static const uid_t user = ::geteuid();
    return user;
}

bool runAsRoot()
{
    return effectiveUser() == 0;
}

// Whether a new copy made with the mode createCopyFile() gives it has its
// rights already: made by anyone but root, where the copy's group does not
// matter, which is where the log gives its group the same as all others.
bool rightsAtCreation(const CopyPlace &place)
{
    const quint32 mode = place.log.mode;
    return !runAsRoot() && place.agreed.kind != CopyOccupant::Entry
           && (!place.log.known || (mode & S_IRGRP) == (mode & S_IROTH) << 3);
}

// Gives the copy file at `fd` its owner and permissions (see createCopyFile()).
QString setRights(int fd, const CopyPlace &place)
{
    if (rightsAtCreation(place))
        return QString();
    struct stat now;
    if (::fstat(fd, &now) != 0)
        return qt_error_string(errno);
    const LogRights &log = place.log;
    if (log.known && runAsRoot() && (now.st_uid != log.owner || now.st_gid != log.group)) {
        if (::fchown(fd, log.owner, log.group) == 0) {
            now.st_uid = log.owner;
            now.st_gid = log.group;
        } else if (!unsupportedHere(errno)) {
            return qt_error_string(errno);
        }
    }
    const mode_t base = (place.agreed.kind == CopyOccupant::Entry ? place.agreed.mode : now.st_mode) & 0777;
    const mode_t readable = readableAsTheLog(log, now.st_uid, now.st_gid);
    const mode_t wanted = (base & ~mode_t(0444)) | (base & readable);
    if ((now.st_mode & 07777) == wanted || ::fchmod(fd, wanted) == 0)
        return QString();
    // Where permissions cannot be changed, the file system gives every file
    // the same (the log's as well): skipped, unless the copy would give more.
    const bool givesNoMore = (now.st_mode & 07000) == 0 && (now.st_mode & 0444 & ~readable) == 0;
    return unsupportedHere(errno) && givesNoMore ? QString() : qt_error_string(errno);
}

// Whether the file system of the file at `fd` keeps what it holds across a
// crash: not one that lives in memory alone (tmpfs, ramfs). Asked as the
// copy is made, on the job's own thread, not as it is put in its place,
// which the batch does for one copy after another.
bool keepsNamesOnDisk(int fd)
{
    constexpr decltype(statfs::f_type) kTmpfs = 0x01021994, kRamfs = static_cast<decltype(statfs::f_type)>(0x858458f6);
    struct statfs fileSystem;
    return ::fstatfs(fd, &fileSystem) != 0 || (fileSystem.f_type != kTmpfs && fileSystem.f_type != kRamfs);
}

// A file without a name until it is committed (O_TMPFILE): a program stopped
// in the middle, even killed, leaves no half-made copy lying about.
// Elsewhere, a file of its own name beside the copy, removed if the copy is
// dropped. A copy that is made durable ahead of its commit is not flushed
// again as it takes its place: the toolkit's QSaveFile would, which makes
// the batch command, which puts its copies in their places one after
// another, wait for the disk once more for each.
class UnixCopyFile : public CopyFile
{
public:
    UnixCopyFile(int fd, const CopyPlace &place, const QByteArray &folder, const QByteArray &temporaryPath)
        : m_fd(fd), m_copyPath(place.systemPath), m_folder(folder), m_temporaryPath(temporaryPath),
          m_agreed(place.agreed), m_nameWaitsForFolderSync(keepsNamesOnDisk(fd)), m_writer(fd, &m_synced)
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
    Commit commit(QString *problem) override;
    bool nameWaitsForFolderSync() const override { return m_nameWaitsForFolderSync; }

private:
    QString sync();
    Commit takeFreeName(QString *problem);
    Commit replaceAgreedEntry(QString *problem);
    Commit failed(QString *problem)
    {
        *problem = qt_error_string(errno);
        return Failed;
    }

    const int m_fd;
    const QByteArray m_copyPath;
    const QByteArray m_folder;
    QByteArray m_temporaryPath; // empty while it has no name
    const CopyOccupant m_agreed;
    const bool m_nameWaitsForFolderSync;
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

CopyFile::Commit UnixCopyFile::commit(QString *problem)
{
    *problem = sync();
    if (!problem->isEmpty())
        return Failed;
    if (m_agreed.kind == CopyOccupant::None)
        return takeFreeName(problem);
    // The entry agreed on, if it is still the one there: checked as the
    // copy takes its place, not when the question was asked.
    struct stat now;
    if (::lstat(m_copyPath.constData(), &now) != 0)
        return errno == ENOENT ? takeFreeName(problem) : failed(problem);
    if (m_agreed.identity != identityOf(now))
        return PlaceTaken;
    return replaceAgreedEntry(problem);
}

// Where nothing stood: the copy's own name, which no file that came
// meanwhile loses (a link or a rename that may not replace).
CopyFile::Commit UnixCopyFile::takeFreeName(QString *problem)
{
    const int result = m_temporaryPath.isEmpty() ? nameFile(m_fd, m_copyPath)
                                                 : renameToFreeName(m_temporaryPath, m_copyPath);
    if (result != 0)
        return errno == EEXIST ? PlaceTaken : failed(problem);
    m_committed = true;
    return Placed;
}

// A name of its own first, then in the place of the entry agreed on (a
// link, never where it leads): a file without a name cannot take the
// place of another.
CopyFile::Commit UnixCopyFile::replaceAgreedEntry(QString *problem)
{
    for (int attempt = 0; m_temporaryPath.isEmpty(); ++attempt) {
        const QByteArray name = temporaryName(m_folder);
        if (nameFile(m_fd, name) == 0)
            m_temporaryPath = name;
        else if (errno != EEXIST || attempt == 100)
            return failed(problem);
    }
    if (::rename(m_temporaryPath.constData(), m_copyPath.constData()) != 0)
        return failed(problem);
    m_committed = true;
    return Placed;
}

// A file without a name in `folder`, where one can be named later; else -1.
int openUnnamed(const QByteArray &folder, mode_t mode)
{
    if (naming.load(std::memory_order_relaxed) == Naming::Impossible)
        return -1;
    const int fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd >= 0 && namingOf(fd, folder) == Naming::Impossible) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

std::unique_ptr<CopyFile> createCopyFile(const CopyPlace &place, QString *problem)
{
    const QByteArray &path = place.systemPath;
    if (place.agreed.isFolder) {
        *problem = QLatin1String(kFolderInTheWay);
        return nullptr;
    }
    // As QSaveFile does, an earlier copy that may not be written is not
    // replaced.
    if (place.agreed.kind == CopyOccupant::Entry && ::access(path.constData(), W_OK) != 0) {
        *problem = QStringLiteral("the earlier copy may not be written: %1").arg(qt_error_string(errno));
        return nullptr;
    }
    // A new copy as any new file (the umask applies), less what the log's
    // rights do not allow if the copy's group is the log's, as it most
    // likely is; one that replaces another, private until it gets the
    // earlier copy's permissions. setRights() sees to the rest: it takes
    // away more where the group is another, never gives more.
    const mode_t mode = place.agreed.kind == CopyOccupant::Entry
                            ? 0600
                            : 0666 & (~mode_t(0444) | readableAsTheLog(place.log, effectiveUser(), place.log.group));
    const QByteArray &folder = place.systemFolder;
    int fd = openUnnamed(folder, mode);
    QByteArray temporaryPath;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporaryPath = temporaryName(folder);
        fd = ::open(temporaryPath.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        *problem = qt_error_string(errno);
        return nullptr;
    }
    std::unique_ptr<UnixCopyFile> file(new UnixCopyFile(fd, place, folder, temporaryPath));
    *problem = setRights(fd, place);
    if (!problem->isEmpty())
        return nullptr;
    return file;
}

} // namespace quarnel
