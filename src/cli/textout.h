// Text for the batch command's standard streams, in the form each platform
// reads it back.

#ifndef QUARNEL_TEXTOUT_H
#define QUARNEL_TEXTOUT_H

#include <QString>

#include <cstdio>

namespace quarnel {

// Writes `text` to `stream` and flushes it; false, with errno set where the
// system said why, when it could not. Linux: in the locale's encoding
// (UTF-8 as desktops have it). Windows: on a console as UTF-16, so that any
// name shows as the console's font allows; to a file or a pipe as UTF-8.
bool writeText(std::FILE *stream, const QString &text);

} // namespace quarnel

#endif
