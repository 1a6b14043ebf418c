// The batch's order rule on its own, without threads: a job waits for every
// earlier job that touches one of its files to be reported, no job starts
// beyond the window, and reports leave in the files' order.

#include "joborder.h"

#include <QtTest>

using namespace quarnel;

namespace {

// Jobs' files written as "a b|b|c": job 0 touches a and b, job 1 b, job 2 c.
QVector<QVector<FileKey>> filesOf(const QString &jobs)
{
    QVector<QVector<FileKey>> files;
    for (const QString &job : jobs.split(QLatin1Char('|'))) {
        QVector<FileKey> keys;
        for (const QString &name : job.split(QLatin1Char(' '))) {
            if (!name.isEmpty())
                keys.append(FileKey(name.at(0).unicode()));
        }
        files.append(keys);
    }
    return files;
}

JobOrder orderOf(const QString &jobs, int window)
{
    const QVector<QVector<FileKey>> files = filesOf(jobs);
    JobOrder order(int(files.size()), window);
    for (const QVector<FileKey> &keys : files)
        order.learn(keys);
    return order;
}

// Starts every job that is ready, none finishing; the jobs started.
QList<int> startAllReady(JobOrder &order)
{
    QList<int> started;
    for (int job; (job = order.nextReady()) >= 0;) {
        order.start(job);
        started << job;
    }
    return started;
}

} // namespace

class TestJobOrder : public QObject
{
    Q_OBJECT

private slots:
    void startsWhatMayRunAtOnce_data();
    void startsWhatMayRunAtOnce();
    void waitsUntilTheEarlierJobIsReported();
    void reportsInOrder();
    void stopSkipsWhatWaitsAndReportsTheRest();
    void startsOnlyJobsWhoseFilesAreKnown();
};

void TestJobOrder::startsWhatMayRunAtOnce_data()
{
    QTest::addColumn<QString>("jobs");
    QTest::addColumn<int>("window");
    QTest::addColumn<QList<int>>("started");
    QTest::newRow("all apart") << "a|b|c|d" << 8 << QList<int>{0, 1, 2, 3};
    QTest::newRow("a file in common waits") << "a|b|a|c" << 8 << QList<int>{0, 1, 3};
    QTest::newRow("a chain of files") << "a b|b c|c" << 8 << QList<int>{0};
    QTest::newRow("a file twice in one job") << "a a|b" << 8 << QList<int>{0, 1};
    QTest::newRow("the window") << "a|b|c|d|e" << 2 << QList<int>{0, 1};
    QTest::newRow("the window counts waiting jobs") << "a|a|b|c" << 3 << QList<int>{0, 2};
    QTest::newRow("no files") << "||" << 8 << QList<int>{0, 1, 2};
}

void TestJobOrder::startsWhatMayRunAtOnce()
{
    QFETCH(QString, jobs);
    QFETCH(int, window);
    QFETCH(QList<int>, started);
    JobOrder order = orderOf(jobs, window);
    QCOMPARE(startAllReady(order), started);
    QCOMPARE(order.waiting(), order.count() - int(started.size()));
}

// Done is not enough: the earlier job's copy takes its place when it is
// reported, and only then may a later job read or replace it.
void TestJobOrder::waitsUntilTheEarlierJobIsReported()
{
    JobOrder order = orderOf(QStringLiteral("a|b|a"), 8);
    QCOMPARE(startAllReady(order), (QList<int>{0, 1}));
    order.finish(0);
    QCOMPARE(order.nextReady(), -1);
    QCOMPARE(order.nextReportable(), 0);
    order.reported();
    QCOMPARE(order.nextReady(), 2);
}

void TestJobOrder::reportsInOrder()
{
    JobOrder order = orderOf(QStringLiteral("a|b|c"), 8);
    QCOMPARE(startAllReady(order), (QList<int>{0, 1, 2}));
    order.finish(2);
    order.finish(1);
    QCOMPARE(order.nextReportable(), -1); // job 0 still runs
    order.finish(0);
    QList<int> reported;
    for (int job; (job = order.nextReportable()) >= 0; order.reported())
        reported << job;
    QCOMPARE(reported, (QList<int>{0, 1, 2}));
    QCOMPARE(order.reportedCount(), 3);
}

// A stop starts nothing more; the jobs that ran are reported in order, and
// those skipped between them pass.
void TestJobOrder::stopSkipsWhatWaitsAndReportsTheRest()
{
    JobOrder order = orderOf(QStringLiteral("a|a|b|c"), 8);
    QCOMPARE(startAllReady(order), (QList<int>{0, 2, 3}));
    order.skipWaiting();
    QCOMPARE(order.waiting(), 0);
    QCOMPARE(order.nextReady(), -1);
    order.finish(0);
    order.finish(3);
    QList<int> reported;
    for (int job; (job = order.nextReportable()) >= 0; order.reported())
        reported << job;
    QCOMPARE(reported, (QList<int>{0, 1})); // 1 skipped; 2 still runs
    order.finish(2);
    for (int job; (job = order.nextReportable()) >= 0; order.reported())
        reported << job;
    QCOMPARE(reported, (QList<int>{0, 1, 2, 3}));
}

// The files of a batch are asked a run of jobs at a time, a little ahead:
// a job whose files are not known yet may touch anything.
void TestJobOrder::startsOnlyJobsWhoseFilesAreKnown()
{
    const QVector<QVector<FileKey>> files = filesOf(QStringLiteral("a|b|a|c"));
    JobOrder order(int(files.size()), 8);
    order.learn(files.at(0));
    order.learn(files.at(1));
    QCOMPARE(startAllReady(order), (QList<int>{0, 1}));
    order.learn(files.at(2));
    order.learn(files.at(3));
    QCOMPARE(startAllReady(order), (QList<int>{3}));

    JobOrder apart(3, 8);
    apart.learnRestAsApart();
    QCOMPARE(startAllReady(apart), (QList<int>{0, 1, 2}));
}

QTEST_APPLESS_MAIN(TestJobOrder)
#include "tst_joborder.moc"
