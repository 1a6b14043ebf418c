// The files a log's run touches, as numbers (keys): two runs that touch the
// same file, by whatever name, get the same key, so that a batch can run
// them one after the other.

#ifndef QUARNEL_FILEKEYS_H
#define QUARNEL_FILEKEYS_H

#include <QHash>
#include <QString>
#include <QVector>

#include <cstddef>

namespace quarnel {

// A file as a number: two runs that touch the same file give the same
// number. Two different files very rarely do too, which only makes their
// runs wait for each other.
using FileKey = quint64;

// The standard input and output, which "-" reads and writes.
constexpr FileKey kStandardStreams = 0x5354444e53545245u;

// The files a run over a log reads and writes, named as the system resolves
// them, whatever links or ".." lead there: each by the identity of the
// folder it really lies in (device and inode, asked once per folder) and its
// name there. The log is followed through its links, and every name on the
// way counts, those not there yet included: an earlier run may make one of
// them. The copy is the entry beside the log, which the run replaces.
// Names are taken without their case, as every folder takes them on
// Windows and on FAT, exFAT, NTFS, network shares and casefolded folders on
// Linux: names that differ only in case may be one file. Elsewhere they
// are two files with one key, which only makes their runs wait for each
// other, and costs no question to the system about the folder.
class TouchedPaths
{
public:
    QVector<FileKey> of(const QString &file);

private:
    // The entry at `path`, and where given the entry of its copy beside it.
    FileKey entryKey(const QString &path, FileKey *copyKey = nullptr);
    FileKey folderKey(const QString &folder);
    // The folder as the system finds it, asked once: differs by platform.
    FileKey systemFolderKey(const QString &folder) const;
    QHash<QString, FileKey> m_folders;
};

// FNV-1a, from `key` on (kKeyBasis for a new key), over the bytes of `data`
// and then the text's UTF-16 units.
constexpr FileKey kKeyBasis = 14695981039346656037u;
template<class Data>
FileKey keyOf(FileKey key, const Data &data, const QString &text = QString())
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(&data);
    for (std::size_t i = 0; i < sizeof data; ++i) {
        key ^= bytes[i];
        key *= 1099511628211u;
    }
    for (const QChar c : text) {
        key ^= c.unicode();
        key *= 1099511628211u;
    }
    return key;
}

} // namespace quarnel

#endif
