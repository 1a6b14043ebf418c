#ifndef QUARNEL_JOBCOUNT_H
#define QUARNEL_JOBCOUNT_H

namespace quarnel {

// How many files the batch adjusts at once unless told: a small log spends
// most of its time waiting for its copy to reach the disk, so several per
// core keep the processor busy while others wait.
int defaultJobCount();

// `wanted`, or as many as the open-file limit leaves room for, with a
// margin, where that is fewer; at least one.
int jobsWithinFileLimit(int wanted);

} // namespace quarnel

#endif
