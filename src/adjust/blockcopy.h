#ifndef QUARNEL_BLOCKCOPY_H
#define QUARNEL_BLOCKCOPY_H

#include "linerule.h"

#include <QByteArray>

namespace quarnel {

class CopyWriter;
class LogReader;

// What one thread of the block copy works with.
struct BlockWork
{
    ReadingMemo memo;
    QByteArray out;
};

// Copies the log a block of lines at a time on two threads, for as long as
// it has whole lines at hand; a line longer than a block, the end and
// failures are left to the line by line copy. Each thread takes the next
// block, adjusts it, and writes it when all blocks before it are written, so
// one thread reads or writes while the other adjusts. A thread takes its
// next block only after writing its last, which keeps every block in use
// valid: the reader reuses a block's memory two blocks later. False when a
// write failed.
bool copyBlocks(LogReader &reader, CopyWriter &writer, BlockWork work[2]);

} // namespace quarnel

#endif
