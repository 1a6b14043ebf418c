// The batch command's file names on Unix: bytes, expanded by the shell.

#include "commandline.h"

#include <QFile>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace quarnel {

GivenNames::GivenNames(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i)
        m_bytes.insert(QByteArray(argv[i]));
}

bool GivenNames::keptWhole(const QString &file) const
{
    return m_bytes.contains(QFile::encodeName(file));
}

QStringList expandedFiles(const QStringList &files, QSet<int> *)
{
    return files;
}

bool asksForHelpNatively(const QStringList &)
{
    return false;
}

void keepMemoryBetweenRuns()
{
#ifdef __GLIBC__
    // Each run takes and gives back a few MiB of buffers; the C library
    // would hand them back to the system after every run and have them
    // zeroed again for the next, which costs a small log more than its
    // adjustment. Keep them for the next run: the most a run holds is what
    // the process holds. A line held whole (up to 64 MiB) still gets memory
    // of its own, given back as soon as it is written.
    mallopt(M_TRIM_THRESHOLD, 16 << 20);
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
#endif
}

} // namespace quarnel
