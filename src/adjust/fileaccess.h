#ifndef QUARNEL_FILEACCESS_H
#define QUARNEL_FILEACCESS_H

#include <QFile>
#include <QString>

namespace quarnel {

// How the run reaches the files, where systems differ.

// Opens the log for reading; on failure, says why.
QString openInput(QFile &input);

// Waits, for up to about two seconds, while another program holds the file
// at `path` so that it cannot be replaced (on Windows: open without delete
// sharing, as antivirus, search indexers and sync clients hold new files
// for a moment, and spreadsheets hold theirs for as long as they are open).
// Returns what to say if it is still held then, else nothing. Elsewhere a
// file can always be replaced.
QString waitUntilReplaceable(const QString &path);

} // namespace quarnel

#endif
