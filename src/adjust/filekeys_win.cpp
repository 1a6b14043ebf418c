// A folder's key on Windows: its whole path, without case.

#include "filekeys.h"

#include <QDir>
#include <QFileInfo>

namespace quarnel {

FileKey TouchedPaths::systemFolderKey(const QString &folder) const
{
    // Windows takes ".." by its letters.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    const QString found = canonical.isEmpty() ? QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) : canonical;
    return keyOf(kKeyBasis, '?', found.toCaseFolded());
}

} // namespace quarnel
