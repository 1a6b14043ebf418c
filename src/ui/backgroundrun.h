// The window's run on a thread of its own, so the window never looks dead:
// its questions are asked on the window's thread, and it can be stopped.

#ifndef QUARNEL_BACKGROUNDRUN_H
#define QUARNEL_BACKGROUNDRUN_H

#include "adjustmentrun.h"
#include "workerthread.h"

#include <QObject>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

// One adjustment on a thread of its own, so that the window goes on serving
// its events, however large the log: it repaints, answers the desktop and
// takes a close. The run's questions are put to the user as modal warning
// boxes on the window's thread while the run waits for the answer; how far
// it has come can be read at any time; stop() ends it early, leaving no
// copy.
class BackgroundRun : public QObject
{
    Q_OBJECT

public:
    explicit BackgroundRun(QObject *parent = nullptr);
    // Stops a run still going and waits for it, which takes a moment.
    ~BackgroundRun() override;

    // Starts adjusting the logs at `inputPaths`, one after another in that
    // order; finished() follows.
    void start(const QStringList &inputPaths);
    bool isRunning() const { return m_thread != nullptr; }
    // Asks the run to stop; finished() follows soon: the log in hand ends
    // Cancelled unless its copy was made already, and no later log begins.
    void stop();

    // The logs of the run, and which of them is in hand (from 0).
    const QStringList &logs() const { return m_logs; }
    int current() const { return m_current; }
    // Whether the run has begun to read the log in hand; bytes of it read so
    // far, and its size (-1 where it is not known: a pipe).
    bool readingStarted() const { return m_readingStarted; }
    qint64 bytesRead() const { return m_bytesRead; }
    qint64 totalBytes() const { return m_totalBytes; }
    // Whether a question waits for the user's answer (on the window's thread).
    bool isAsking() const { return m_asking; }
    // How the run of each log that began ended, in order, once finished()
    // has come: fewer than the logs where the run was stopped.
    const std::vector<quarnel::RunOutcome> &outcomes() const { return m_outcomes; }

signals:
    void finished();
    // A question is about to be put to the user, and the run waits.
    void questionShown();
    // From the run's thread to the window's, queued; for this class alone.
    void asked(QPrivateSignal);
    void ended(QPrivateSignal);

private:
    class Delegate;
    enum Question { ReplaceExistingCopy, AdjustUnrecognisedFile, AdjustCopyAgain };
    enum Answer { Unanswered, Yes, No, YesToAll, NoToAll };
    struct PendingQuestion
    {
        Question question = ReplaceExistingCopy;
        QString path;
    };

    // On the run's thread: runs each log; asks on the window's thread and
    // waits.
    void runAll(Delegate &delegate);
    Answer putToUser(Question question, const QString &path);
    // On the window's thread.
    void ask();
    Answer answerOf(const PendingQuestion &pending) const;
    void runEnded();

    std::unique_ptr<quarnel::WorkerThread> m_thread;
    QStringList m_logs;
    std::vector<quarnel::RunOutcome> m_outcomes;
    std::atomic<int> m_current{0};
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_bytesRead{0};
    std::atomic<qint64> m_totalBytes{-1};
    std::atomic<bool> m_readingStarted{false};
    bool m_asking = false;
    std::mutex m_mutex;
    std::condition_variable m_answered;
    PendingQuestion m_pending;
    Answer m_answer = Unanswered;
};

#endif
