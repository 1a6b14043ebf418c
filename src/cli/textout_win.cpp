// Text for the batch command's standard streams: UTF-16 on a console,
// UTF-8 elsewhere. The ANSI code page that the C library would use cannot
// write most names ("日本" came out as "??").

#include "textout.h"

#include <QByteArray>

#include <cerrno>
#include <io.h>
#include <windows.h>

namespace quarnel {

bool writeText(std::FILE *stream, const QString &text)
{
    errno = 0;
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
        // What the C library holds goes first.
        if (std::fflush(stream) != 0)
            return false;
        DWORD written = 0;
        const BOOL ok = WriteConsoleW(handle, reinterpret_cast<const wchar_t *>(text.utf16()), DWORD(text.size()),
                                      &written, nullptr);
        if (!ok || written != DWORD(text.size())) {
            errno = EIO;
            return false;
        }
        return true;
    }
    const QByteArray bytes = text.toUtf8();
    return std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream) == std::size_t(bytes.size())
           && std::fflush(stream) == 0;
}

} // namespace quarnel
