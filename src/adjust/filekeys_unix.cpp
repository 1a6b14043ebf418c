// A folder's key on Unix: its device and inode.

#include "filekeys.h"

#include <QFile>

#include <sys/stat.h>

namespace quarnel {

FileKey TouchedPaths::systemFolderKey(const QString &folder) const
{
    // Its device and inode, as the system finds it: through every link and
    // "..", the way it finds the files in it. One that cannot be asked
    // (not there yet, say) by its name.
    struct stat status;
    return ::stat(QFile::encodeName(folder).constData(), &status) == 0
               ? keyOf(keyOf(kKeyBasis, status.st_dev), status.st_ino)
               : keyOf(kKeyBasis, '?', folder);
}

} // namespace quarnel
