#ifndef QUARNEL_FILEACCESS_H
#define QUARNEL_FILEACCESS_H

#include <QFile>
#include <QString>

#include <functional>
#include <memory>

class QIODevice;

namespace quarnel {

// How the run reaches the files, where systems differ.

// Asked while opening or reading waits for a pipe's writer: true gives up.
using StopCheck = std::function<bool()>;

// Opens the log at `path` for reading, and gives its size in `size` (-1
// for a pipe), or says in `problem` why it cannot be had. A name that
// leads to a device, to a pipe without a name in a folder, or to this
// program's own standard input is refused, pointing to "-" for standard
// input: its copy would have nowhere to go. A named FIFO
// is opened as cat opens one: the run waits for its writer, and reads it to
// the end, however slowly it comes.
std::unique_ptr<QIODevice> openInput(const QString &path, const StopCheck &stop, qint64 *size,
                                     QString *problem);

// Standard input as a log, read as it comes. Null, with `problem` set, when
// there is none.
std::unique_ptr<QIODevice> openStandardInput(const StopCheck &stop, QString *problem);

// Standard output for a copy, written as it is made.
std::unique_ptr<QIODevice> openStandardOutput(QString *problem);

// What stands where a copy goes: nothing, a link (even one that leads
// nowhere), or a file or folder.
enum class CopyOccupant { None, Link, Entry };
CopyOccupant occupantOf(const QString &path);

// `outputPath` with its folder as the system resolves it, links and ".."
// followed as the kernel follows them; the copy's temporary file is made
// beside it there. The path as it is where the folder cannot be resolved.
QString resolvedCopyPath(const QString &outputPath);

// Why no copy may be made in the folder of `resolvedPath` (one of the
// system's own: /dev, /proc, /sys), or nothing.
QString refusedCopyFolder(const QString &resolvedPath);

#ifdef Q_OS_WIN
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
