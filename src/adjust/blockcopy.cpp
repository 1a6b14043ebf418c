#include "blockcopy.h"

#include "blockadjust.h"
#include "copywriter.h"
#include "logreader.h"

#include <chrono>
#include <system_error>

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

BlockCopier::BlockCopier(LogReader &reader, CopyWriter &writer, ReadingMemo &memo)
    : m_reader(reader), m_writer(writer), m_memo(memo)
{
    try {
        m_worker = std::thread(&BlockCopier::serve, this);
    } catch (const std::system_error &) {
        // No thread to be had: the calling thread alone does the work.
    }
}

BlockCopier::~BlockCopier()
{
    {
        const std::lock_guard<std::mutex> lock(m_rounding);
        m_stopping = true;
    }
    m_roundChanged.notify_all();
    if (m_worker.joinable())
        m_worker.join();
}

bool BlockCopier::copy()
{
    // The worker is between rounds: the state of the last one is all ours.
    m_blocksTaken = 0;
    m_blocksWritten = 0;
    m_noMoreBlocks = false;
    m_writeFailed = false;
    if (m_worker.joinable()) {
        {
            const std::lock_guard<std::mutex> lock(m_rounding);
            m_workerBusy = true;
            ++m_rounds;
        }
        m_roundChanged.notify_all();
    }
    copyBlocks(Calling, m_memo);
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
        copyBlocks(Worker, m_workerMemo);
        {
            const std::lock_guard<std::mutex> lock(m_rounding);
            m_workerBusy = false;
        }
        m_roundChanged.notify_all();
    }
}

void BlockCopier::copyBlocks(Thread thread, ReadingMemo &memo)
{
    const TextEncoding &encoding = m_reader.encoding();
    char *begin = nullptr;
    char *end = nullptr;
    qint64 block = 0;
    while (takeBlock(thread, &begin, &end, &block)) {
        QByteArray out;
        {
            const std::lock_guard<std::mutex> lock(m_blocking);
            if (!m_spare.empty()) {
                out = std::move(m_spare.back());
                m_spare.pop_back();
            }
        }
        adjustBlock(begin, end, encoding, memo, out);
        finishBlock(thread, block, out);
    }
}

// Takes the next block, once the other thread is no more than two blocks
// behind; false when there is none to take.
bool BlockCopier::takeBlock(Thread thread, char **begin, char **end, qint64 *block)
{
    const std::lock_guard<std::mutex> reading(m_reading);
    {
        std::unique_lock<std::mutex> lock(m_blocking);
        const qint64 &other = m_adjusting[thread == Calling ? Worker : Calling];
        const auto mayTake = [&] { return m_noMoreBlocks || other < 0 || other >= m_blocksTaken - 2; };
        if (!mayTake()) {
            lock.unlock();
            waitAwake(kStayAwake, [&] {
                const std::lock_guard<std::mutex> again(m_blocking);
                return mayTake();
            });
            lock.lock();
            m_blockDone.wait(lock, mayTake);
        }
        if (m_noMoreBlocks)
            return false;
    }
    const bool taken = m_reader.nextBlock(begin, end);
    const std::lock_guard<std::mutex> lock(m_blocking);
    if (!taken) {
        m_noMoreBlocks = true;
        return false;
    }
    *block = m_blocksTaken++;
    m_adjusting[thread] = *block;
    return true;
}

// Puts the adjusted block among those waiting to be written and, unless the
// other thread is writing, writes all that are due.
void BlockCopier::finishBlock(Thread thread, qint64 block, QByteArray &out)
{
    std::unique_lock<std::mutex> lock(m_blocking);
    m_adjusting[thread] = -1;
    m_waiting.emplace(block, std::move(out));
    if (m_writerBusy) {
        lock.unlock();
        m_blockDone.notify_all();
        return;
    }
    m_writerBusy = true;
    for (auto due = m_waiting.find(m_blocksWritten); due != m_waiting.end();
         due = m_waiting.find(m_blocksWritten)) {
        QByteArray text = std::move(due->second);
        m_waiting.erase(due);
        const bool write = !m_writeFailed;
        lock.unlock();
        const bool written = !write || m_writer.writeThrough(text);
        lock.lock();
        if (!written)
            m_writeFailed = m_noMoreBlocks = true;
        ++m_blocksWritten;
        m_spare.push_back(std::move(text));
    }
    m_writerBusy = false;
    lock.unlock();
    m_blockDone.notify_all();
}

} // namespace quarnel
