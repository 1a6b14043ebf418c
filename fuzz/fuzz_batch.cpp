// The batch's scheduling over arbitrary sets of files with paths in common:
// every job runs once, a job that shares a path with an earlier one starts
// only once that one is reported, no job starts beyond the window, results
// are reported once each, in order, and a batch told to stop starts nothing
// more but reports all that ran.

#include "batch.h"

#include <QVector>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

void fail(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 3)
        return 0;
    // The first byte sets the workers, the second when the batch is told to
    // stop (after that many jobs have started; never from 48 on); each
    // further byte is a job touching two of a few paths, so that many share
    // one, and waiting for its turn before it ends when its top bit is set.
    const int workers = 1 + data[0] % 4;
    const int stopAfter = data[1] % 64;
    const int count = int(std::min<std::size_t>(size - 2, 48));
    QVector<QVector<quarnel::FileKey>> touched;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t b = data[2 + i];
        touched.append({quarnel::FileKey(b % 6), quarnel::FileKey(6 + b / 6 % 6)});
    }

    std::mutex mutex;
    std::set<quarnel::FileKey> inUse;
    std::vector<int> ran(std::size_t(count), 0);
    std::vector<int> finishedAt(std::size_t(count), -1);
    int started = 0;
    int finished = 0;
    int nextReport = 0;
    std::atomic<bool> stopping{false};
    const auto stop = [&stopping] { return stopping.load(); };
    const int window = 1 + data[0] / 4 % 8;
    quarnel::OrderedJobs jobs(count, [&touched](int first, int end) { return touched.mid(first, end - first); },
                              window);
    // Some of the workers at first, the rest once a job whose top bit is set
    // asks for them.
    jobs.runAll(
        workers, 1 + data[1] / 64 % workers,
        [&](int job) {
            {
                const std::lock_guard<std::mutex> lock(mutex);
                for (const quarnel::FileKey path : touched.at(job)) {
                    if (inUse.count(path))
                        fail("two jobs that share a path ran at once");
                }
                for (const quarnel::FileKey path : touched.at(job))
                    inUse.insert(path);
                ++ran[std::size_t(job)];
                for (int earlier = 0; earlier < job; ++earlier) {
                    bool shared = false;
                    for (const quarnel::FileKey path : touched.at(job))
                        shared = shared || touched.at(earlier).contains(path);
                    if (shared && earlier >= nextReport)
                        fail("a job started before an earlier one that shares a path was reported");
                }
                if (++started == stopAfter)
                    stopping = true;
            }
            std::this_thread::yield();
            if (data[2 + job] & 0x80)
                jobs.activateAll();
            const std::lock_guard<std::mutex> lock(mutex);
            if (job >= nextReport + window)
                fail("a job started beyond the window");
            for (const quarnel::FileKey path : touched.at(job))
                inUse.erase(path);
            finishedAt[std::size_t(job)] = finished++;
        },
        [&](int job) {
            const std::lock_guard<std::mutex> lock(mutex);
            if (job != nextReport)
                fail("a result was reported out of order");
            if (ran[std::size_t(job)] == 1 && finishedAt[std::size_t(job)] < 0)
                fail("a result was reported before its job finished");
            ++nextReport;
        },
        stop);
    if (!stopping && nextReport != count)
        fail("not every result was reported");
    for (int i = 0; i < count; ++i) {
        if (ran[std::size_t(i)] > 1 || (!stopping && ran[std::size_t(i)] != 1))
            fail("a job did not run exactly once");
        if (ran[std::size_t(i)] == 1 && i >= nextReport)
            fail("a job that ran was not reported");
        for (int j = 0; j < i; ++j) {
            bool shared = false;
            for (const quarnel::FileKey path : touched.at(i))
                shared = shared || touched.at(j).contains(path);
            if (shared && ran[std::size_t(i)] == 1 && finishedAt[std::size_t(j)] > finishedAt[std::size_t(i)])
                fail("of two jobs that share a path, the later finished first");
            if (shared && ran[std::size_t(i)] == 1 && ran[std::size_t(j)] == 0)
                fail("a job ran before an earlier one that shares a path");
        }
    }
    return 0;
}
