// How many files the batch may have open at once, on Unix.

#include "jobcount.h"

#include <algorithm>

#include <sys/resource.h>

namespace quarnel {

int openFileLimit()
{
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
}

} // namespace quarnel
