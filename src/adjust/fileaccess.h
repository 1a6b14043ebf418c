// The system's files as the run needs them: opening a log (a FIFO, a
// folder, a device), the rights and identity of a file, what stands at the
// copy's place, and syncing a folder.

#ifndef QUARNEL_FILEACCESS_H
#define QUARNEL_FILEACCESS_H

#include <QFile>
#include <QString>

#include <functional>
#include <memory>

class QIODevice;
#ifdef Q_OS_UNIX
struct stat;
#endif

namespace quarnel {

// How the run reaches the files, where systems differ.

// Asked while opening or reading waits for a pipe's writer: true gives up.
using StopCheck = std::function<bool()>;

// Who may read a log, as its file says, so that its copy lets nobody read
// it who could not read the log. Unknown where the system keeps no such
// thing (Windows) or for standard input.
struct LogRights
{
    bool known = false;
    quint32 mode = 0; // the permission bits
    quint32 owner = 0;
    quint32 group = 0;
};

// A file as the system knows it, whatever name leads to it. The number of
// a file removed is soon given to a new one: the time of its last change
// tells them apart.
struct FileIdentity
{
    quint64 device = 0;
    quint64 file = 0;
    qint64 changed = 0; // in nanoseconds, or as finely as the system keeps it
    bool operator==(const FileIdentity &other) const
    {
        return device == other.device && file == other.file && changed == other.changed;
    }
    bool operator!=(const FileIdentity &other) const { return !(*this == other); }
};

// Opens the log at `path` for reading, and gives its size in `size` (-1
// for a pipe), or says in `problem` why it cannot be had. A name that
// leads to a device, to a pipe without a name in a folder, or to this
// program's own standard input is refused, pointing to "-" for standard
// input: its copy would have nowhere to go. A named FIFO
// is opened as cat opens one: the run waits for its writer, and reads it to
// the end, however slowly it comes. `rights`, where given, says who may
// read the file opened.
std::unique_ptr<QIODevice> openInput(const QString &path, const StopCheck &stop, qint64 *size,
                                     QString *problem, LogRights *rights = nullptr);

// Standard input as a log, read as it comes. Null, with `problem` set, when
// there is none.
std::unique_ptr<QIODevice> openStandardInput(const StopCheck &stop, QString *problem);

// Standard output for a copy, written as it is made.
std::unique_ptr<QIODevice> openStandardOutput(QString *problem);

// What stands where a copy goes: nothing, a link (even one that leads
// nowhere), or a file or folder; the entry itself, never where a link leads.
// A copy replaces only the very entry that the user agreed to replace.
struct CopyOccupant
{
    enum Kind { None, Link, Entry };
    Kind kind = None;
    FileIdentity identity;
    quint32 mode = 0; // its permission bits and type, where the system keeps them
    bool isFolder = false;
};

// Where a log's copy goes, found once: the path with its folder as the
// system resolves it (links and ".." followed as the kernel follows them;
// the copy's temporary file is made beside it there), on Unix that path and
// its folder as the system's bytes, what stands there now, and who may read
// the log.
struct CopyPlace
{
    QString path;
    QByteArray systemPath;   // Unix: `path` as bytes
    QByteArray systemFolder; // Unix: its folder as bytes
    CopyOccupant agreed;     // once asked: the entry the user agreed to replace; None: the name must be free
    LogRights log;           // nobody may read the copy who cannot read the log
};

// The place of the copy at `outputPath`, of a log with the rights `log`;
// false, with the reason in `problem`, where no copy may go there: in one of
// the system's own folders (/dev, /proc, /sys), or under a name its file
// system cannot hold (too long, say), found out before the log is read.
bool findCopyPlace(const QString &outputPath, const LogRights &log, CopyPlace *place, QString *problem);

#ifdef Q_OS_UNIX
// The identity of the file that `status` describes.
FileIdentity identityOf(const struct stat &status);
#endif

// Makes the entries of the folder that holds `path` (as the system finds
// it, through links and "..") durable, the name of a copy just put there
// among them: until then a crash may lose the name
// though the file's bytes are on disk. The system's words when that fails.
// Nothing to do on Windows, whose file systems write names through.
QString syncFolderOf(const QString &path);

// The folder that `path` names a file in, as written: "." for a bare name.
QString folderOf(const QString &path);

// Where the link at `path` leads, as a path (beside it where the link's
// target is relative); empty if it is no link. Empty on Windows, whose
// links the batch does not follow by name.
QString linkTarget(const QString &path);

#ifdef Q_OS_WIN
// The identity of the entry at `path` (a link's own); zero where there is none.
FileIdentity identityOf(const QString &path);

// Waits, for up to about two seconds, while another program holds the file
// at `path` so that it cannot be replaced (open without delete sharing, as
// antivirus, search indexers and sync clients hold new files for a moment,
// and spreadsheets hold theirs for as long as they are open). Returns what
// to say if it is still held then, else nothing. Elsewhere a file can
// always be replaced.
QString waitUntilReplaceable(const QString &path);
#endif

} // namespace quarnel

#endif
