#include "blockcopy.h"

#include "blockadjust.h"
#include "copywriter.h"
#include "logreader.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace quarnel {

namespace {

constexpr std::chrono::milliseconds kStayAwake(1);

} // namespace

bool copyBlocks(LogReader &reader, CopyWriter &writer, BlockWork work[2])
{
    const TextEncoding &encoding = reader.encoding();
    std::mutex reading;
    std::mutex writing;
    std::condition_variable written;
    qint64 blocksTaken = 0;
    std::atomic<qint64> blocksWritten{0};
    bool noMoreBlocks = false;
    bool writeFailed = false;

    auto copy = [&](ReadingMemo &memo, QByteArray &out) {
        for (;;) {
            char *begin = nullptr;
            char *end = nullptr;
            qint64 block = 0;
            {
                const std::lock_guard<std::mutex> lock(reading);
                if (noMoreBlocks || !reader.nextBlock(&begin, &end)) {
                    noMoreBlocks = true;
                    return;
                }
                block = blocksTaken++;
            }
            adjustBlock(begin, end, encoding, memo, out);
            // The block before this one is usually being written and done
            // within a fraction of a millisecond: wait for it awake a while
            // before going to sleep, since being woken takes longer than
            // that on a busy or virtual machine.
            const auto until = std::chrono::steady_clock::now() + kStayAwake;
            while (blocksWritten.load() != block && std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
            std::unique_lock<std::mutex> lock(writing);
            written.wait(lock, [&] { return blocksWritten == block; });
            if (!writeFailed && !writer.writeThrough(out)) {
                writeFailed = true;
                const std::lock_guard<std::mutex> stop(reading);
                noMoreBlocks = true;
            }
            ++blocksWritten;
            written.notify_all();
        }
    };

    std::thread worker;
    try {
        worker = std::thread(copy, std::ref(work[1].memo), std::ref(work[1].out));
    } catch (const std::system_error &) {
        // No thread to be had: this one alone does the work.
    }
    copy(work[0].memo, work[0].out);
    if (worker.joinable())
        worker.join();
    return !writeFailed;
}

} // namespace quarnel
