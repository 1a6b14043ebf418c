// The batch's scheduling over arbitrary sets of files with paths in common:
// every job runs once, jobs that share a path never run at the same time and
// run in the order given, and results are reported once each, in order.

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
    if (size < 2)
        return 0;
    // The first byte sets the workers; each further byte is a job touching
    // two of a few paths, so that many share one.
    const int workers = 1 + data[0] % 4;
    const int count = int(std::min<std::size_t>(size - 1, 48));
    QVector<QVector<quarnel::FileKey>> touched;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t b = data[1 + i];
        touched.append({quarnel::FileKey(b % 6), quarnel::FileKey(6 + b / 6 % 6)});
    }

    std::mutex mutex;
    std::set<quarnel::FileKey> inUse;
    std::vector<int> ran(std::size_t(count), 0);
    std::vector<int> finishedAt(std::size_t(count), -1);
    int finished = 0;
    int nextReport = 0;
    quarnel::runInOrder(
        count, workers, touched,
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
            }
            std::this_thread::yield();
            const std::lock_guard<std::mutex> lock(mutex);
            for (const quarnel::FileKey path : touched.at(job))
                inUse.erase(path);
            finishedAt[std::size_t(job)] = finished++;
        },
        [&](int job) {
            if (job != nextReport++)
                fail("a result was reported out of order");
            if (finishedAt[std::size_t(job)] < 0)
                fail("a result was reported before its job finished");
        });
    if (nextReport != count)
        fail("not every result was reported");
    for (int i = 0; i < count; ++i) {
        if (ran[std::size_t(i)] != 1)
            fail("a job did not run exactly once");
        for (int j = 0; j < i; ++j) {
            bool shared = false;
            for (const quarnel::FileKey path : touched.at(i))
                shared = shared || touched.at(j).contains(path);
            if (shared && finishedAt[std::size_t(j)] > finishedAt[std::size_t(i)])
                fail("of two jobs that share a path, the later finished first");
        }
    }
    return 0;
}
