// Work off the calling thread is done on threads the toolkit started. A
// thread it did not start is adopted once it makes a file, and on Windows
// the toolkit frees what it keeps for such a thread from a watcher thread of
// its own, which may still be at it while the program exits: the batch
// command crashed now and then at its very end that way.

#include "runsupport.h"
#include "testsupport.h"

#include "adjustmentrun.h"
#include "batch.h"
#include "blockcopy.h"
#include "copywriter.h"
#include "logreader.h"
#include "readingmemo.h"
#include "workerthread.h"

#include <QtTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>

using namespace quarnel;

namespace {

// How long a thread that holds its work back waits for a second thread to
// take some. It is reached only when no second thread ever comes, that is
// when the code under test is wrong.
constexpr std::chrono::seconds kNoSecondThread(120);

// The threads that did some work, noted as they work.
class ThreadLog
{
public:
    void note()
    {
        QThread *const current = QThread::currentThread();
        const bool ours = current == m_caller || dynamic_cast<WorkerThread *>(current);
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_threads.insert(current);
            m_strangers += ours ? 0 : 1;
        }
        m_changed.notify_all();
    }
    // Holds the calling thread back until another thread has done some work;
    // false if none did.
    bool awaitAnotherThread()
    {
        QThread *const current = QThread::currentThread();
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, kNoSecondThread, [&] {
            return std::any_of(m_threads.begin(), m_threads.end(), [&](QThread *t) { return t != current; });
        });
    }
    // Threads that did work: more than one, or the test proves nothing.
    std::size_t count()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_threads.size();
    }
    // Pieces of work done on a thread that is neither the caller nor ours.
    int strangers()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_strangers;
    }

private:
    QThread *const m_caller = QThread::currentThread();
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::set<QThread *> m_threads;
    int m_strangers = 0;
};

// A copy's device that, where asked, holds the thread writing the first
// block until another thread has read a block: the second thread must take
// one while the first is busy with its own.
class FirstWriteWaits : public QIODevice
{
public:
    FirstWriteWaits(ThreadLog &log, bool hold) : m_log(log), m_hold(hold) { open(QIODevice::WriteOnly); }
    QByteArray written;
    bool heldInVain = false;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        if (m_hold && written.isEmpty() && !m_log.awaitAnotherThread())
            heldInVain = true;
        written.append(data, int(size));
        return size;
    }

private:
    ThreadLog &m_log;
    const bool m_hold;
};

// Notes the thread of every read, which both threads of a block copy make.
class ThreadNotingAnswers : public runsupport::ScriptedAnswers
{
public:
    explicit ThreadNotingAnswers(ThreadLog &log) : m_log(log) {}
    void progressed(qint64, qint64) override { m_log.note(); }

private:
    ThreadLog &m_log;
};

QByteArray logOfLines(int lines)
{
    QByteArray bytes = "h\nConditions log\n";
    for (int i = 0; i < lines; ++i)
        bytes += "2015-10-27 10:00\t" + QByteArray::number(i % 500 / 10.0) + "\t55\n";
    return bytes;
}

} // namespace

class TestWorkerThreads : public QObject
{
    Q_OBJECT

private slots:
    void batchJobs();
    void blockCopy();
    void runOnOurThreadsOnly();
};

// The first job to run waits until another thread has run one: the batch's
// helpers take jobs while a job is busy, however busy the machine.
void TestWorkerThreads::batchJobs()
{
    ThreadLog log;
    std::atomic<bool> first{true};
    std::atomic<bool> heldInVain{false};
    const auto run = [&](int) {
        log.note();
        if (first.exchange(false) && !log.awaitAnotherThread())
            heldInVain = true;
    };
    OrderedJobs jobs(64, OrderedJobs::Touched(), 64);
    jobs.runAll(4, 4, run, [](int) {}, [] { return false; });
    QVERIFY2(!heldInVain, "no other thread took a job while the first one waited");
    QVERIFY(log.count() > 1);
    QCOMPARE(log.strangers(), 0);
}

// While one thread writes its block, the block copy's second thread reads
// and adjusts the next; the copy is the same as one thread makes.
void TestWorkerThreads::blockCopy()
{
    testsupport::pinLocale();
    const QByteArray bytes = logOfLines(2000);
    const auto copied = [&bytes](bool secondThread, ThreadLog &log, bool *heldInVain) {
        QBuffer input;
        input.setData(bytes);
        input.open(QIODevice::ReadOnly);
        LogReader reader(input, 4096, 4096);
        reader.setReadWatch([&log](qint64) {
            log.note();
            return true;
        });
        FirstWriteWaits output(log, secondThread);
        CopyWriter writer(output, 4096);
        ReadingMemo memo;
        {
            BlockCopier copier(reader, writer, LineEnds::LineFeed, memo, secondThread);
            if (!copier.copy() || !writer.flush())
                return QByteArray("copy failed");
        }
        *heldInVain = output.heldInVain;
        return output.written;
    };
    ThreadLog alone;
    ThreadLog pair;
    bool held = false;
    const QByteArray expected = copied(false, alone, &held);
    QCOMPARE(alone.count(), std::size_t(1));
    const QByteArray both = copied(true, pair, &held);
    QVERIFY2(!held, "the second thread read no block while the first was writing");
    QCOMPARE(pair.count(), std::size_t(2));
    QCOMPARE(pair.strangers(), 0);
    QCOMPARE(both.size(), expected.size());
    QVERIFY(both == expected);
}

// A whole run with a second thread works only on the caller's thread and
// threads of our own, never on one the toolkit adopts.
void TestWorkerThreads::runOnOurThreadsOnly()
{
    testsupport::pinLocale();
    QLoggingCategory::setFilterRules(QStringLiteral("quarnel.lines.debug=false"));
    runsupport::ScratchDir dir;
    const QString path = dir.write(QStringLiteral("quarnel.txt"), logOfLines(100000));
    ThreadLog log;
    ThreadNotingAnswers answers(log);
    RunLimits limits;
    limits.lineBuffer = 4096; // blocks enough for both threads
    limits.parallel = true;
    const RunOutcome outcome = adjustLog(path, answers, limits);
    QCOMPARE(int(outcome.result), int(RunResult::Created));
    QCOMPARE(log.strangers(), 0);
}

QTEST_GUILESS_MAIN(TestWorkerThreads)
#include "tst_workerthreads.moc"
