// Copies a log block by block, on one thread or two: each thread adjusts a
// block of lines while the other reads or writes, and the blocks reach the
// copy in the log's order.

#include "blockcopy.h"

#include "blockadjust.h"
#include "copywriter.h"
#include "logreader.h"

#include <chrono>
#include <thread>

namespace quarnel {

namespace {

// How long a thread waits awake before it goes to sleep: the turn to write
// usually comes within a fraction of a millisecond, the first block within
// a millisecond or two of the run's start, and the end of the run right
// after the last block; all sooner than a sleeping thread is woken on a busy
// or virtual machine.
constexpr std::chrono::milliseconds kStayAwake(1);
constexpr std::chrono::milliseconds kStayAwakeForFirstBlock(5);

// Waits, awake, until `done` or for `awake` at most.
template<typename Done>
void waitAwake(std::chrono::milliseconds awake, Done done)
{
    const auto until = std::chrono::steady_clock::now() + awake;
    while (!done() && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
}

} // namespace

BlockCopier::BlockCopier(LogReader &reader, CopyWriter &writer, LineEnds ends, ReadingMemo &memo,
                         bool secondThread)
    : m_reader(reader), m_writer(writer), m_ends(ends), m_memo(memo)
{
    if (!secondThread)
        return;
    m_workerMemo.reset(new ReadingMemo);
    // Without a thread to be had, the calling thread alone does the work.
    m_worker = WorkerThread::launch([this] { serve(); });
}

BlockCopier::~BlockCopier()
{
    {
        const std::lock_guard<std::mutex> lock(m_rounding);
        m_stopping = true;
    }
    m_roundChanged.notify_all();
    m_worker.reset();
}

bool BlockCopier::copy()
{
    // The worker is between rounds: the round's state is ours to reset.
    m_blocksTaken = 0;
    m_blocksWritten = 0;
    m_noMoreBlocks = false;
    m_writeFailed = false;
    m_tally = LineTally();
    if (m_worker) {
        {
            const std::lock_guard<std::mutex> lock(m_rounding);
            m_workerBusy = true;
            ++m_rounds;
        }
        m_roundChanged.notify_all();
    }
    copyBlocks(m_memo, m_out);
    std::unique_lock<std::mutex> lock(m_rounding);
    m_roundChanged.wait(lock, [&] { return !m_workerBusy; });
    return !m_writeFailed;
}

void BlockCopier::serve()
{
    qint64 served = 0;
    for (std::chrono::milliseconds awake = kStayAwakeForFirstBlock;; awake = kStayAwake) {
        // The next round, or the end of the run, usually follows soon.
        waitAwake(awake, [&] { return roundAsked(served); });
        {
            std::unique_lock<std::mutex> lock(m_rounding);
            m_roundChanged.wait(lock, [&] { return roundAsked(served); });
            if (m_stopping)
                return;
            served = m_rounds;
        }
        copyBlocks(*m_workerMemo, m_workerOut);
        {
            const std::lock_guard<std::mutex> lock(m_rounding);
            m_workerBusy = false;
        }
        m_roundChanged.notify_all();
    }
}

void BlockCopier::copyBlocks(ReadingMemo &memo, QByteArray &out)
{
    const TextEncoding &encoding = m_reader.encoding();
    for (;;) {
        char *begin = nullptr;
        char *end = nullptr;
        qint64 block = 0;
        {
            const std::lock_guard<std::mutex> lock(m_reading);
            if (m_noMoreBlocks || !m_reader.nextBlock(&begin, &end)) {
                m_noMoreBlocks = true;
                return;
            }
            block = m_blocksTaken++;
        }
        const LineTally tally = adjustBlock(begin, end, encoding, memo, out, m_ends);
        waitAwake(kStayAwake, [&] { return m_blocksWritten.load() == block; });
        std::unique_lock<std::mutex> lock(m_writing);
        m_written.wait(lock, [&] { return m_blocksWritten == block; });
        if (!m_writeFailed && !m_writer.writeThrough(out)) {
            m_writeFailed = true;
            const std::lock_guard<std::mutex> stop(m_reading);
            m_noMoreBlocks = true;
        }
        m_tally.append(tally);
        ++m_blocksWritten;
        m_written.notify_all();
    }
}

} // namespace quarnel
