// The files a log's run touches, as keys: the log, the names its links lead
// through, and its copy, each by the folder it lies in and its name there.

#include "filekeys.h"

#include "adjustmentrun.h"
#include "fileaccess.h"

#include <QDir>

namespace quarnel {

FileKey TouchedPaths::folderKey(const QString &folder)
{
    const auto known = m_folders.constFind(folder);
    if (known != m_folders.constEnd())
        return known.value();
    const FileKey key = systemFolderKey(folder);
    m_folders.insert(folder, key);
    return key;
}

FileKey TouchedPaths::entryKey(const QString &path, FileKey *copyKey)
{
    const QString written = QDir::fromNativeSeparators(path);
    const QString name = written.mid(written.lastIndexOf(QLatin1Char('/')) + 1);
    const FileKey inFolder = folderKey(folderOf(written));
    if (copyKey)
        *copyKey = keyOf(inFolder, '/', adjustedPath(name).toCaseFolded());
    return keyOf(inFolder, '/', name.toCaseFolded());
}

QVector<FileKey> TouchedPaths::of(const QString &file)
{
    if (file == QLatin1String("-"))
        return {kStandardStreams};
    // The copy first (beside the log, in the same folder), then the log and
    // each name its links lead through.
    FileKey copy;
    const FileKey log = entryKey(file, &copy);
    QVector<FileKey> keys = {copy, log};
    QString path = file;
    for (int hops = 0; hops < 40; ++hops) {
        path = linkTarget(path);
        if (path.isEmpty())
            break;
        keys.append(entryKey(path));
    }
    return keys;
}

} // namespace quarnel
