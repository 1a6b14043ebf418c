#include "backgroundrun.h"

#include "warningquestions.h"

// The run's side: everything here is called on the run's thread.
class BackgroundRun::Questions : public quarnel::AdjustmentQuestions
{
public:
    explicit Questions(BackgroundRun &run) : m_run(run) {}

    bool replaceExistingCopy(const QString &outputPath) override
    {
        return m_run.putToUser(ReplaceExistingCopy, outputPath);
    }
    bool adjustUnrecognisedFile(const QString &inputPath) override
    {
        return m_run.putToUser(AdjustUnrecognisedFile, inputPath);
    }
    void progressed(qint64 bytesRead, qint64 totalBytes) override
    {
        m_run.m_totalBytes = totalBytes;
        m_run.m_bytesRead = bytesRead;
    }
    bool stopRequested() override { return m_run.m_stop; }

private:
    BackgroundRun &m_run;
};

BackgroundRun::BackgroundRun(QObject *parent) : QObject(parent)
{
}

BackgroundRun::~BackgroundRun()
{
    if (m_thread) {
        stop();
        m_thread.reset();
    }
}

void BackgroundRun::start(const QString &inputPath)
{
    Q_ASSERT(!isRunning());
    m_stop = false;
    m_bytesRead = 0;
    m_totalBytes = -1;
    m_thread = quarnel::WorkerThread::launch([this, inputPath] {
        Questions questions(*this);
        m_outcome = quarnel::adjustLog(inputPath, questions);
        QMetaObject::invokeMethod(this, "runEnded", Qt::QueuedConnection);
    });
    if (!m_thread) {
        // The run cannot ask its questions on this thread, which would wait
        // for itself.
        m_outcome = {quarnel::RunResult::InputUnopenable, QString(),
                     QStringLiteral("the system has no thread left for the run")};
        QMetaObject::invokeMethod(this, "runEnded", Qt::QueuedConnection);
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

bool BackgroundRun::putToUser(Question question, const QString &path)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_answer = Unanswered;
    QMetaObject::invokeMethod(this, "ask", Qt::QueuedConnection, Q_ARG(int, int(question)), Q_ARG(QString, path));
    m_answered.wait(lock, [this] { return m_answer != Unanswered || m_stop; });
    return m_answer == Yes && !m_stop;
}

void BackgroundRun::ask(int question, const QString &path)
{
    if (m_stop)
        return; // nobody waits for the answer any more
    WarningQuestions boxes;
    const bool yes = question == ReplaceExistingCopy ? boxes.replaceExistingCopy(path)
                                                     : boxes.adjustUnrecognisedFile(path);
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_answer = yes ? Yes : No;
    }
    m_answered.notify_all();
}

void BackgroundRun::runEnded()
{
    m_thread.reset();
    emit finished();
}
