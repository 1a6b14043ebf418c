// The copy's file: made unnamed (or under a hidden temporary name) beside
// the log, with no more rights than the log, and named only once complete,
// without replacing a file that nobody agreed to replace.

#ifndef QUARNEL_COPYFILE_H
#define QUARNEL_COPYFILE_H

#include "fileaccess.h"

#include <QString>

#include <memory>

class QIODevice;

namespace quarnel {

// The file a copy is written to, beside its place: committed, it takes the
// place of the earlier copy whole and on disk at once; dropped before, it
// leaves nothing behind and the earlier copy as it was. Where systems
// differ, how it reaches the disk differs.
class CopyFile
{
public:
    virtual ~CopyFile() = default;

    // Where the copy's bytes go.
    virtual QIODevice &device() = 0;
    // Makes what was written durable now, so that committing it later is
    // quick and the waits of several copies overlap; the system's words
    // when that fails. Does nothing where the commit would only flush
    // again (Windows).
    virtual QString syncAhead() = 0;
    // Makes it durable, where that is not done yet, and puts it in its
    // place, where nothing stands or the very entry that the user agreed to
    // replace: PlaceTaken where another stands there now, which is left as
    // it is. Failed with the system's words in `problem`. The name reaches
    // the disk with its folder's: syncFolderOf().
    enum Commit { Placed, PlaceTaken, Failed };
    virtual Commit commit(QString *problem) = 0;
    // Whether its name, once committed, reaches the disk only with its
    // folder's: not on a file system in memory alone (tmpfs), nor where
    // names are written through (Windows).
    virtual bool nameWaitsForFolderSync() const = 0;
};

// The copy file for the copy at `place`, or null with the reason in
// `problem`. Its permissions are those of the earlier copy that it
// replaces, else those of any new file, less the right to read it of
// anyone who may not read the log, and never set-user-ID, set-group-ID or
// sticky. Made by root, it belongs to the log's owner and group.
std::unique_ptr<CopyFile> createCopyFile(const CopyPlace &place, QString *problem);

} // namespace quarnel

#endif
