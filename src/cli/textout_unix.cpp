// Text for the batch command's standard streams: the locale's encoding.

#include "textout.h"

#include <QByteArray>

#include <cerrno>

namespace quarnel {

bool writeText(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    errno = 0;
    return std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream) == std::size_t(bytes.size())
           && std::fflush(stream) == 0;
}

} // namespace quarnel
