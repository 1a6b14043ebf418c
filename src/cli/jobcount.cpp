// How many logs the batch command adjusts at once (-j), by default and as
// given.

#include "jobcount.h"

#include <QThread>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace quarnel {

namespace {

// Files a job holds open at once: its log, the copy's temporary file, and
// one to spare for what the system opens on its behalf; a copy that waits
// for its turn holds one.
constexpr int kFilesPerJob = 3;
constexpr int kFilesPerWaitingCopy = 1;
constexpr int kWindowPerJob = 4;
// Kept free for standard streams, the toolkit and the C library.
constexpr int kFilesKept = 16;
constexpr int kJobsPerCore = 8;

// How many files this process may have open.
int openFileLimit()
{
#ifdef Q_OS_UNIX
    rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 256;
    // The soft limit may be raised up to the hard one by anybody.
    if (limit.rlim_cur < limit.rlim_max && limit.rlim_cur < 4096) {
        rlimit raised = limit;
        raised.rlim_cur = std::min<rlim_t>(limit.rlim_max, 4096);
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    return int(std::min<rlim_t>(limit.rlim_cur, 1 << 20));
#else
    // The C library's table of file descriptors, which a file's handle
    // passes through to be flushed.
    return 512;
#endif
}

} // namespace

int defaultJobCount()
{
    return kJobsPerCore * std::max(1, QThread::idealThreadCount());
}

int jobWindow(int jobs)
{
    return kWindowPerJob * jobs;
}

int jobsWithinFileLimit(int wanted)
{
    const int perJob = kFilesPerJob + (kWindowPerJob - 1) * kFilesPerWaitingCopy;
    return std::max(1, std::min(wanted, (openFileLimit() - kFilesKept) / perJob));
}

} // namespace quarnel
