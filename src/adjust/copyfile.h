#ifndef QUARNEL_COPYFILE_H
#define QUARNEL_COPYFILE_H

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
    // place; the system's words when that fails.
    virtual QString commit() = 0;
};

// The copy file for the copy at `copyPath` (its folder as the system finds
// it), which `replacing` says an earlier copy stands at; or null with the
// reason in `problem`.
std::unique_ptr<CopyFile> createCopyFile(const QString &copyPath, bool replacing, QString *problem);

} // namespace quarnel

#endif
