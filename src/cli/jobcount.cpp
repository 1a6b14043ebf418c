// How many logs the batch command adjusts at once (-j), by default and as
// given.

#include "jobcount.h"

#include <QThread>

#include <algorithm>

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
