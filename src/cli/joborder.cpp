// The order rule of a batch: which job may start, and which may be reported.

#include "joborder.h"

#include <algorithm>

namespace quarnel {

JobOrder::JobOrder(int count, int window)
    : m_state(std::size_t(count), Waiting), m_before(std::size_t(count)), m_waiting(count),
      m_window(std::max(1, window))
{
    m_lastToucher.reserve(3 * count); // a log, its copy and a link or so each
}

void JobOrder::learn(const QVector<FileKey> &files)
{
    Q_ASSERT(m_known < count());
    // Each job waits for the last earlier job that touched each of its
    // files; that one waits for the one before it, and so on.
    for (const FileKey file : files) {
        const auto earlier = m_lastToucher.constFind(file);
        if (earlier != m_lastToucher.constEnd() && earlier.value() != m_known)
            m_before[std::size_t(m_known)].push_back(earlier.value());
        m_lastToucher.insert(file, m_known);
    }
    ++m_known;
}

void JobOrder::learnRestAsApart()
{
    m_known = count();
}

int JobOrder::nextReady() const
{
    const int end = int(std::min<qint64>(m_known, qint64(m_reported) + m_window));
    for (int job = m_reported; job < end; ++job) {
        if (m_state[std::size_t(job)] != Waiting)
            continue;
        const std::vector<int> &before = m_before[std::size_t(job)];
        if (std::all_of(before.begin(), before.end(), [this](int earlier) { return earlier < m_reported; }))
            return job;
    }
    return -1;
}

void JobOrder::start(int job)
{
    Q_ASSERT(m_state[std::size_t(job)] == Waiting);
    m_state[std::size_t(job)] = Running;
    --m_waiting;
}

void JobOrder::finish(int job)
{
    Q_ASSERT(m_state[std::size_t(job)] == Running);
    m_state[std::size_t(job)] = Done;
}

void JobOrder::skipWaiting()
{
    for (State &state : m_state) {
        if (state == Waiting)
            state = Skipped;
    }
    m_waiting = 0;
}

int JobOrder::nextReportable() const
{
    if (m_reported >= count())
        return -1;
    const State state = m_state[std::size_t(m_reported)];
    return state == Done || state == Skipped ? m_reported : -1;
}

void JobOrder::reported()
{
    Q_ASSERT(nextReportable() == m_reported);
    ++m_reported;
}

} // namespace quarnel
