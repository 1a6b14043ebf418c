#include "fileaccess.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace quarnel {

#ifdef Q_OS_UNIX

QString openInput(QFile &input)
{
    // Opened without waiting, so that a FIFO that nobody writes to reads as
    // empty instead of blocking the run for ever; then read as usual (a
    // regular file never waits, so it is left as it is).
    const int fd = ::open(QFile::encodeName(input.fileName()).constData(),
                          O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return qt_error_string(errno);
    struct stat status;
    QString problem;
    if (::fstat(fd, &status) != 0
        || (!S_ISREG(status.st_mode) && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0))
        problem = qt_error_string(errno);
    else if (S_ISDIR(status.st_mode))
        problem = QStringLiteral("it is a folder");
    else if (!input.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        problem = input.errorString();
    if (!problem.isEmpty())
        ::close(fd);
    return problem;
}

#elif defined(Q_OS_WIN)

namespace {

// What Windows says of opening `path` with `access` while sharing all:
// ERROR_SUCCESS when it can be had.
DWORD tryOpen(const QString &path, DWORD access)
{
    const QString native = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    const HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t *>(native.utf16()), access,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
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

} // namespace

QString openInput(QFile &input)
{
    if (input.open(QIODevice::ReadOnly))
        return QString();
    const QString problem = input.errorString();
    // Qt opens it sharing reading and writing: a program that shares less,
    // or nothing, keeps it to itself.
    if (tryOpen(input.fileName(), GENERIC_READ) == ERROR_SHARING_VIOLATION)
        return QStringLiteral("it is in use by another program, which does not let others read it");
    return problem;
}

QString waitUntilReplaceable(const QString &path)
{
    DWORD error = tryOpen(path, DELETE);
    // A growing pause: most holds are over within a few tens of milliseconds.
    for (int pause = 10, waited = 0; heldByAnother(error) && waited < 2000; waited += pause, pause *= 2) {
        QThread::msleep(unsigned(pause));
        error = tryOpen(path, DELETE);
    }
    if (heldByAnother(error))
        return QStringLiteral("another program has %1 open and does not let it be replaced; close it "
                              "there and try again")
            .arg(QDir::toNativeSeparators(path));
    return QString();
}

#else

QString openInput(QFile &input)
{
    return input.open(QIODevice::ReadOnly) ? QString() : input.errorString();
}

#endif

#ifndef Q_OS_WIN
QString waitUntilReplaceable(const QString &)
{
    return QString();
}
#endif

} // namespace quarnel
