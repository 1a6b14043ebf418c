// The window's run on a thread of its own, so the window never looks dead:
// its questions are asked on the window's thread, and it can be stopped.

#include "backgroundrun.h"

#include "warningquestions.h"

// The run's side: everything here is called on the run's thread.
class BackgroundRun::Delegate : public quarnel::RunDelegate
{
public:
    explicit Delegate(BackgroundRun &run) : m_run(run) {}

    bool replaceExistingCopy(const QString &outputPath) override
    {
        // "Yes to All" and "No to All" answer for every later log too.
        if (m_replaceAll != Unanswered)
            return m_replaceAll == YesToAll;
        const Answer answer = m_run.putToUser(ReplaceExistingCopy, outputPath);
        if (answer == YesToAll || answer == NoToAll)
            m_replaceAll = answer;
        return answer == Yes || answer == YesToAll;
    }
    bool adjustUnrecognisedFile(const QString &inputPath) override
    {
        return m_run.putToUser(AdjustUnrecognisedFile, inputPath) == Yes;
    }
    bool adjustCopyAgain(const QString &inputPath) override
    {
        return m_run.putToUser(AdjustCopyAgain, inputPath) == Yes;
    }
    void progressed(qint64 bytesRead, qint64 totalBytes) override
    {
        m_run.m_totalBytes = totalBytes;
        m_run.m_bytesRead = bytesRead;
        m_run.m_readingStarted = true;
    }
    bool stopRequested() override { return m_run.m_stop; }

private:
    BackgroundRun &m_run;
    Answer m_replaceAll = Unanswered;
};

BackgroundRun::BackgroundRun(QObject *parent) : QObject(parent)
{
    // Queued, so that the run's thread hands these to the window's thread,
    // and a start that fails still reports its end only once start() has
    // returned.
    connect(this, &BackgroundRun::asked, this, &BackgroundRun::ask, Qt::QueuedConnection);
    connect(this, &BackgroundRun::ended, this, &BackgroundRun::runEnded, Qt::QueuedConnection);
}

BackgroundRun::~BackgroundRun()
{
    if (m_thread) {
        stop();
        m_thread.reset();
    }
}

void BackgroundRun::start(const QStringList &inputPaths)
{
    Q_ASSERT(!isRunning());
    m_stop = false;
    m_logs = inputPaths;
    m_outcomes.clear();
    m_current = 0;
    m_thread = quarnel::WorkerThread::launch([this] {
        Delegate delegate(*this);
        runAll(delegate);
        emit ended(QPrivateSignal());
    });
    if (!m_thread) {
        // The run cannot ask its questions on this thread, which would wait
        // for itself.
        m_outcomes.assign(1, {quarnel::RunResult::InputUnopenable, QString(),
                              QStringLiteral("the system has no thread left for the run")});
        emit ended(QPrivateSignal());
    }
}

void BackgroundRun::runAll(Delegate &delegate)
{
    for (int i = 0; i < m_logs.size() && !m_stop; ++i) {
        m_bytesRead = 0;
        m_totalBytes = -1;
        m_readingStarted = false;
        m_current = i;
        m_outcomes.push_back(quarnel::adjustLog(m_logs.at(i), delegate));
    }
}

void BackgroundRun::stop()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_answered.notify_all();
}

BackgroundRun::Answer BackgroundRun::putToUser(Question question, const QString &path)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_answer = Unanswered;
    // The question goes over in members under our own lock rather than as
    // the signal's arguments: the toolkit's event queue hands those over
    // behind a lock the thread sanitizer cannot see.
    m_pending = {question, path};
    emit asked(QPrivateSignal());
    m_answered.wait(lock, [this] { return m_answer != Unanswered || m_stop; });
    return m_stop ? No : m_answer;
}

void BackgroundRun::ask()
{
    if (m_stop)
        return; // nobody waits for the answer any more
    PendingQuestion pending;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        pending = m_pending;
    }
    m_asking = true;
    emit questionShown();
    const Answer answer = answerOf(pending);
    m_asking = false;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_answer = answer;
    }
    m_answered.notify_all();
}

// Puts the question as a warning box; with several logs, the overwrite
// question offers "Yes to All" and "No to All" too.
BackgroundRun::Answer BackgroundRun::answerOf(const PendingQuestion &pending) const
{
    WarningQuestions boxes;
    if (pending.question == AdjustUnrecognisedFile)
        return boxes.adjustUnrecognisedFile(pending.path) ? Yes : No;
    if (pending.question == AdjustCopyAgain)
        return boxes.adjustCopyAgain(pending.path) ? Yes : No;
    if (m_logs.size() == 1)
        return boxes.replaceExistingCopy(pending.path) ? Yes : No;
    switch (WarningQuestions::replaceOneOfMany(pending.path)) {
    case WarningQuestions::Answer::Yes:
        return Yes;
    case WarningQuestions::Answer::YesToAll:
        return YesToAll;
    case WarningQuestions::Answer::NoToAll:
        return NoToAll;
    default:
        return No;
    }
}

void BackgroundRun::runEnded()
{
    m_thread.reset();
    emit finished();
}
