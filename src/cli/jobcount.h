// How many logs the batch command adjusts at once (-j), by default and as
// given.

#ifndef QUARNEL_JOBCOUNT_H
#define QUARNEL_JOBCOUNT_H

namespace quarnel {

// How many files the batch adjusts at once unless told: a small log spends
// most of its time waiting for its copy to reach the disk, so several per
// core keep the processor busy while others wait.
int defaultJobCount();

// How many files may be started beyond the first whose copy is not yet in
// its place, for `jobs` at once: their copies wait for their turn, made and
// open, while the one before is finished.
int jobWindow(int jobs);

// A wait for the disk longer than this, in nanoseconds (a fifth of a
// millisecond, several times what the work on a small log takes), means
// that the disk, not the processors, holds the batch up: more jobs, and
// folders synced side by side, then fill the waits.
constexpr long long kDiskWaitNanoseconds = 200 * 1000;

// `wanted`, or as many as the open-file limit leaves room for, with their
// window and a margin, where that is fewer; at least one.
int jobsWithinFileLimit(int wanted);

// How many files this process may have open, having raised its own limit
// where the system lets it.
int openFileLimit();

} // namespace quarnel

#endif
