#ifndef QUARNEL_BLOCKCOPY_H
#define QUARNEL_BLOCKCOPY_H

#include "readingmemo.h"

#include <QByteArray>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace quarnel {

class CopyWriter;
class LogReader;

// Copies a log a block of lines at a time on two threads, for as long as it
// has whole lines at hand; a line longer than a block, the end and failures
// are left to the line by line copy. Each thread takes the next block and
// adjusts it; the blocks are written in their order by whichever thread
// finishes the one due next, so that one thread reads or writes while the
// other adjusts, and neither waits for the other. A thread runs at most two
// blocks ahead of the other, which keeps every block in use valid (the
// reader reuses a block's memory two blocks later) and bounds the adjusted
// blocks waiting to be written.
class BlockCopier
{
public:
    // Starts the second thread at once, so that it is up and running by
    // the time the first block is read; `memo` is the calling thread's.
    BlockCopier(LogReader &reader, CopyWriter &writer, ReadingMemo &memo);
    ~BlockCopier();
    BlockCopier(const BlockCopier &) = delete;
    BlockCopier &operator=(const BlockCopier &) = delete;

    // Copies blocks, as above, with the calling thread as one of the two;
    // false when a write failed.
    bool copy();

private:
    // The two threads, each with its own memo and output buffers.
    enum Thread { Calling, Worker };
    void copyBlocks(Thread thread, ReadingMemo &memo);
    bool takeBlock(Thread thread, char **begin, char **end, qint64 *block);
    void finishBlock(Thread thread, qint64 block, QByteArray &out);
    void serve();
    bool roundAsked(qint64 served) const { return m_rounds.load() != served || m_stopping.load(); }

    LogReader &m_reader;
    CopyWriter &m_writer;
    ReadingMemo &m_memo;
    ReadingMemo m_workerMemo;

    // The second thread, which copies in each round that copy() starts.
    std::thread m_worker;
    std::mutex m_rounding;
    std::condition_variable m_roundChanged;
    std::atomic<qint64> m_rounds{0};
    std::atomic<bool> m_stopping{false};
    bool m_workerBusy = false;

    // The blocks of a round: the reader is used under m_reading, the rest
    // under m_blocking.
    std::mutex m_reading;
    std::mutex m_blocking;
    std::condition_variable m_blockDone;
    qint64 m_blocksTaken = 0;
    qint64 m_blocksWritten = 0;
    qint64 m_adjusting[2] = {-1, -1}; // the block each thread is adjusting
    std::map<qint64, QByteArray> m_waiting; // adjusted blocks not yet written
    std::vector<QByteArray> m_spare; // output buffers free for use
    bool m_writerBusy = false;
    bool m_noMoreBlocks = false;
    bool m_writeFailed = false;
};

} // namespace quarnel

#endif
