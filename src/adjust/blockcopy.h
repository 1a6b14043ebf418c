// Copies a log block by block, on one thread or two: each thread adjusts a
// block of lines while the other reads or writes, and the blocks reach the
// copy in the log's order.

#ifndef QUARNEL_BLOCKCOPY_H
#define QUARNEL_BLOCKCOPY_H

#include "linerule.h"
#include "readingmemo.h"
#include "workerthread.h"

#include <QByteArray>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace quarnel {

class CopyWriter;
class LogReader;

// Copies a log a block of lines at a time on two threads, for as long as it
// has whole lines at hand; a line longer than a block, the end and failures
// are left to the line by line copy. Each thread takes the next block,
// adjusts it, and writes it when all blocks before it are written, so one
// thread reads or writes while the other adjusts. A thread takes its next
// block only after writing its last, which keeps every block in use valid:
// the reader reuses a block's memory two blocks later.
class BlockCopier
{
public:
    // With `secondThread`, starts the second thread at once, so that it is
    // up and running by the time the first block is read; without, the
    // calling thread copies the blocks alone. Lines end as `ends` says.
    // `memo` is the calling thread's.
    BlockCopier(LogReader &reader, CopyWriter &writer, LineEnds ends, ReadingMemo &memo, bool secondThread);
    ~BlockCopier();
    BlockCopier(const BlockCopier &) = delete;
    BlockCopier &operator=(const BlockCopier &) = delete;

    // Copies blocks, as above, with the calling thread as one of the two;
    // false when a write failed.
    bool copy();
    // The lines that the last copy() wrote.
    const LineTally &tally() const { return m_tally; }

private:
    void copyBlocks(ReadingMemo &memo, QByteArray &out);
    void serve();
    bool roundAsked(qint64 served) const { return m_rounds.load() != served || m_stopping.load(); }

    LogReader &m_reader;
    CopyWriter &m_writer;
    const LineEnds m_ends;
    ReadingMemo &m_memo;
    QByteArray m_out;
    std::unique_ptr<ReadingMemo> m_workerMemo; // only with a second thread
    QByteArray m_workerOut;

    // The second thread, which copies in each round that copy() starts.
    std::unique_ptr<WorkerThread> m_worker;
    std::mutex m_rounding;
    std::condition_variable m_roundChanged;
    std::atomic<qint64> m_rounds{0};
    std::atomic<bool> m_stopping{false};
    bool m_workerBusy = false;

    // The blocks of a round.
    std::mutex m_reading;
    std::mutex m_writing;
    std::condition_variable m_written;
    qint64 m_blocksTaken = 0;
    std::atomic<qint64> m_blocksWritten{0};
    bool m_noMoreBlocks = false;
    bool m_writeFailed = false;
    LineTally m_tally; // of the blocks written, in their order
};

} // namespace quarnel

#endif
