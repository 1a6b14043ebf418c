// How many files the batch may have open at once, on Windows.

#include "jobcount.h"

namespace quarnel {

int openFileLimit()
{
    // The C library's table of file descriptors, which a file's handle
    // passes through to be flushed.
    return 512;
}

} // namespace quarnel
