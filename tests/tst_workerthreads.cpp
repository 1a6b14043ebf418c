// Work off the calling thread is done on threads the toolkit started. A
// thread it did not start is adopted once it makes a file, and on Windows
// the toolkit frees what it keeps for such a thread from a watcher thread of
// its own, which may still be at it while the program exits: the batch
// command crashed now and then at its very end that way.

#include "runsupport.h"
#include "testsupport.h"

#include "adjustmentrun.h"
#include "batch.h"
#include "workerthread.h"

#include <QtTest>

#include <mutex>
#include <set>

using namespace quarnel;

namespace {

// How long the work may take to reach a second thread, in milliseconds.
constexpr qint64 kPatience = 20000;

// The threads that did some work, noted as they work.
class ThreadLog
{
public:
    void note()
    {
        QThread *const current = QThread::currentThread();
        const bool ours = current == m_caller || dynamic_cast<WorkerThread *>(current);
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_threads.insert(current);
        m_strangers += ours ? 0 : 1;
    }
    // Threads that did work: more than one, or the test proves nothing.
    std::size_t count() const { return m_threads.size(); }
    // Pieces of work done on a thread that is neither the caller nor ours.
    int strangers() const { return m_strangers; }

private:
    QThread *const m_caller = QThread::currentThread();
    std::mutex m_mutex;
    std::set<QThread *> m_threads;
    int m_strangers = 0;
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

} // namespace

class TestWorkerThreads : public QObject
{
    Q_OBJECT

private slots:
    void batchJobs();
    void blockCopy();
};

void TestWorkerThreads::batchJobs()
{
    ThreadLog log;
    // Each job takes a moment, so that the helpers get their share; batch
    // after batch until they have had one, however busy the machine.
    const auto run = [&log](int) {
        log.note();
        QThread::msleep(2);
    };
    QElapsedTimer clock;
    clock.start();
    while (log.count() < 2 && !clock.hasExpired(kPatience)) {
        OrderedJobs jobs(64, OrderedJobs::Touched(), 64);
        jobs.runAll(4, 4, run, [](int) {}, [] { return false; });
    }
    QVERIFY2(log.count() > 1, "the jobs all ran on the calling thread");
    QCOMPARE(log.strangers(), 0);
}

void TestWorkerThreads::blockCopy()
{
    if (QThread::idealThreadCount() < 2)
        QSKIP("a block copy takes a second thread only where there is a second core");
    testsupport::pinLocale();
    QLoggingCategory::setFilterRules(QStringLiteral("quarnel.lines.debug=false"));
    QByteArray bytes = "h\nConditions log\n";
    for (int i = 0; i < 100000; ++i)
        bytes += "2015-10-27 10:00\t" + QByteArray::number(i % 500 / 10.0) + "\t55\n";
    runsupport::ScratchDir dir;
    const QString path = dir.write(QStringLiteral("quarnel.txt"), bytes);

    ThreadLog log;
    ThreadNotingAnswers answers(log);
    RunLimits limits;
    limits.lineBuffer = 4096; // blocks enough for both threads
    limits.parallel = true;
    // Run after run until the second thread has had a block: on a busy
    // machine it may start only once the first has read them all.
    QElapsedTimer clock;
    clock.start();
    while (log.count() < 2 && !clock.hasExpired(kPatience)) {
        const RunOutcome outcome = adjustLog(path, answers, limits);
        QCOMPARE(int(outcome.result), int(RunResult::Created));
    }
    QVERIFY2(log.count() > 1, "the blocks were all read on the calling thread");
    QCOMPARE(log.strangers(), 0);
}

QTEST_GUILESS_MAIN(TestWorkerThreads)
#include "tst_workerthreads.moc"
