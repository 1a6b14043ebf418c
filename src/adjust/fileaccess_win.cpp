// The system's files as the run needs them, on Windows: opening a log, the
// identity of a file, and waiting while another program holds an earlier
// copy.

#include "fileaccess.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

#include <QThread>

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace quarnel {

namespace {

const char kUseStandardInput[] = "; to adjust standard input, give - as the file";

} // namespace

QString folderOf(const QString &path)
{
    int slash = int(path.lastIndexOf(QLatin1Char('/')));
    slash = std::max(slash, int(path.lastIndexOf(QLatin1Char('\\'))));
    return slash < 0 ? QStringLiteral(".") : slash == 0 ? path.left(1) : path.left(slash);
}

QString linkTarget(const QString &)
{
    return QString();
}

namespace {

// What Windows says of opening `path` with `access` while sharing all:
// ERROR_SUCCESS when it can be had.
DWORD tryOpen(const QString &path, DWORD access,
              DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE)
{
    const QString native = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    const HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t *>(native.utf16()), access, share, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return GetLastError();
    CloseHandle(handle);
    return ERROR_SUCCESS;
}

// What Windows answers when another program holds a file against us.
bool heldByAnother(DWORD error)
{
    return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED;
}

HANDLE nativeHandle(const QFileDevice &file)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
}

} // namespace

std::unique_ptr<QIODevice> openInput(const QString &path, const StopCheck &, qint64 *size, QString *problem,
                                     LogRights *)
{
    std::unique_ptr<QFile> input(new QFile(path));
    if (!input->open(QIODevice::ReadOnly)) {
        *problem = input->errorString();
        // Windows refuses a folder as "Access is denied.", which says
        // nothing of what is wrong.
        if (QFileInfo(path).isDir())
            *problem = QStringLiteral("it is a folder");
        // Qt opens it sharing reading and writing: a program that shares
        // less, or nothing, keeps it to itself.
        else if (tryOpen(path, GENERIC_READ) == ERROR_SHARING_VIOLATION)
            *problem = QStringLiteral("it is in use by another program, which does not let others read it");
        return nullptr;
    }
    // CON, NUL, COM1 and pipes have no folder for a copy.
    if (GetFileType(nativeHandle(*input)) != FILE_TYPE_DISK) {
        *problem = QStringLiteral("it is a device, not a file") + QLatin1String(kUseStandardInput);
        return nullptr;
    }
    *size = input->size();
    return input;
}

std::unique_ptr<QIODevice> openStandardInput(const StopCheck &, QString *problem)
{
    // Bytes as they are: the C library's text mode would drop carriage
    // returns and end the log at a Ctrl-Z.
    _setmode(_fileno(stdin), _O_BINARY);
    // By its descriptor: through the C library's FILE, the toolkit takes
    // the end of a pipe for an error.
    std::unique_ptr<QFile> input(new QFile);
    if (!input->open(_fileno(stdin), QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        *problem = input->errorString();
        return nullptr;
    }
    return input;
}

std::unique_ptr<QIODevice> openStandardOutput(QString *problem)
{
    // The copy carries its own line endings; the C library's text mode
    // would add a carriage return to each.
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
    std::unique_ptr<QFile> output(new QFile);
    if (!output->open(_fileno(stdout), QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        *problem = output->errorString();
        return nullptr;
    }
    return output;
}

FileIdentity identityOf(const QString &path)
{
    const QString native = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    const HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t *>(native.utf16()), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                      nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return FileIdentity();
    BY_HANDLE_FILE_INFORMATION information;
    FileIdentity identity;
    if (GetFileInformationByHandle(handle, &information)) {
        identity.device = information.dwVolumeSerialNumber;
        identity.file = (quint64(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
        identity.changed = qint64((quint64(information.ftLastWriteTime.dwHighDateTime) << 32)
                                  | information.ftLastWriteTime.dwLowDateTime);
    }
    CloseHandle(handle);
    return identity;
}

QString syncFolderOf(const QString &)
{
    return QString();
}

// Windows takes ".." in a path by its letters, before any link is followed:
// the path is already where the copy goes.
bool findCopyPlace(const QString &outputPath, const LogRights &log, CopyPlace *place, QString *)
{
    place->path = outputPath;
    place->log = log;
    place->agreed = CopyOccupant();
    const QFileInfo entry(outputPath);
    if (!entry.exists() && !entry.isSymLink())
        return true;
    place->agreed.kind = entry.isSymLink() ? CopyOccupant::Link : CopyOccupant::Entry;
    place->agreed.isFolder = !entry.isSymLink() && entry.isDir();
    place->agreed.identity = identityOf(outputPath);
    return true;
}

QString waitUntilReplaceable(const QString &path)
{
    // Opened to itself: a file that anyone has open cannot be replaced,
    // even by one who shares everything (a search indexer, a virus scanner,
    // a sync client), and an open that shares nothing fails while any is.
    const auto tryAlone = [&path] { return tryOpen(path, DELETE, 0); };
    DWORD error = tryAlone();
    // A growing pause: most holds are over within a few tens of milliseconds.
    for (int pause = 10, waited = 0; heldByAnother(error) && waited < 2000; waited += pause, pause *= 2) {
        QThread::msleep(unsigned(pause));
        error = tryAlone();
    }
    if (heldByAnother(error))
        return QStringLiteral("another program has %1 open and does not let it be replaced; close it "
                              "there and try again")
            .arg(QDir::toNativeSeparators(path));
    return QString();
}

} // namespace quarnel
