#include "adjustmentrun.h"

#include "copywriter.h"
#include "linerule.h"
#include "linescanner.h"
#include "logreader.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <cstring>
#include <string_view>
#include <system_error>
#include <thread>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quarnel {

Q_LOGGING_CATEGORY(lcAdjustedLines, "quarnel.lines")

namespace {

// Of a line written in pieces, this much goes to the debug channel.
constexpr qint64 kTracedBytesOfLongLine = 1 << 16;

bool hasLogHeader(const char *begin, const char *end)
{
    return std::string_view(begin, std::size_t(end - begin)).find("Conditions log")
           != std::string_view::npos;
}

// Sends the text written for one line to the debug channel.
void traceLine(const char *begin, qint64 size)
{
    qCDebug(lcAdjustedLines) << QString::fromLocal8Bit(begin, int(size));
}

// Opens the log; on failure, says why.
QString openInput(QFile &input)
{
#ifdef Q_OS_UNIX
    // Opened without waiting, so that a FIFO that nobody writes to reads as
    // empty instead of blocking the run for ever; then read as usual.
    const int fd = ::open(QFile::encodeName(input.fileName()).constData(),
                          O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return qt_error_string(errno);
    struct stat status;
    QString problem;
    if (::fstat(fd, &status) != 0 || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        problem = qt_error_string(errno);
    else if (S_ISDIR(status.st_mode))
        problem = QStringLiteral("it is a folder");
    else if (!input.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        problem = input.errorString();
    if (!problem.isEmpty())
        ::close(fd);
    return problem;
#else
    return input.open(QIODevice::ReadOnly) ? QString() : input.errorString();
#endif
}

// Writes a line that comes in pieces after its plan was made: the kept
// bytes of each piece, the printed value after the time stamp, and the line
// feed at the end. Also gathers the start of what it writes for the debug
// channel.
class PlannedLineCopy
{
public:
    PlannedLineCopy(const LinePlan &plan, CopyWriter &writer, bool tracing)
        : m_plan(plan), m_writer(writer), m_tracing(tracing)
    {
    }

    bool feed(const char *begin, const char *end)
    {
        const qint64 from = m_position;
        m_position += end - begin;
        if (!m_plan.rewritten)
            return write(begin, end - begin);
        return writeKept(begin, from, 0, m_plan.keptPrefix)
               && (m_valueWritten || m_position < m_plan.keptPrefix || writeValue())
               && writeKept(begin, from, m_plan.suffixBegin, m_plan.suffixEnd);
    }

    bool finish()
    {
        // An empty line leaves no trace, not even its line feed.
        const bool written = m_position == 0
                             || ((!m_plan.rewritten || m_valueWritten || writeValue())
                                 && write("\n", 1));
        if (m_tracing) {
            if (m_trace.size() == kTracedBytesOfLongLine)
                m_trace += "...";
            traceLine(m_trace.constData(), m_trace.size());
        }
        return written;
    }

    qint64 length() const { return m_position; }

private:
    // The part of [lo, hi) of the line that lies in a piece starting at `from`.
    bool writeKept(const char *piece, qint64 from, qint64 lo, qint64 hi)
    {
        const qint64 first = std::max(lo, from);
        const qint64 last = std::min(hi, m_position);
        return first >= last || write(piece + (first - from), last - first);
    }

    bool writeValue()
    {
        m_valueWritten = true;
        return write(m_plan.value.constData(), m_plan.value.size());
    }

    bool write(const char *data, qint64 size)
    {
        if (m_tracing && m_trace.size() < kTracedBytesOfLongLine)
            m_trace.append(data, int(std::min(size, kTracedBytesOfLongLine - m_trace.size())));
        return m_writer.append(data, size);
    }

    const LinePlan &m_plan;
    CopyWriter &m_writer;
    const bool m_tracing;
    qint64 m_position = 0;
    bool m_valueWritten = false;
    QByteArray m_trace;
};

// Adjusts the lines of a block (whole lines as the log has them) into `out`,
// which it resizes to what it holds.
void adjustBlock(char *begin, char *end, const TextEncoding &encoding, ReadingMemo &memo,
                 QByteArray &out)
{
    qint64 used = 0;
    // Most blocks hold no carriage return at all: look once, not per line.
    const bool carriageReturns = std::memchr(begin, '\r', std::size_t(end - begin)) != nullptr;
    for (char *line = begin; line < end;) {
        auto *lineFeed = static_cast<char *>(std::memchr(line, '\n', std::size_t(end - line)));
        char *const stop = lineFeed ? lineFeed : end;
        char *const textEnd = carriageReturns ? dropCarriageReturns(line, stop) : stop;
        const qint64 room = used + (textEnd - line) + kMaxLineGrowth;
        if (room > out.size())
            out.resize(int(std::max<qint64>(room, qint64(out.size()) * 2)));
        used = writeAdjustedLine(line, textEnd, encoding, out.data() + used, &memo) - out.constData();
        line = stop + 1;
    }
    out.resize(int(used));
}

// One run over an opened input and output.
class Run
{
public:
    Run(QFile &input, QSaveFile &output, const QString &inputPath,
        AdjustmentQuestions &questions, const RunLimits &limits)
        : m_reader(input, limits.lineBuffer, limits.wholeLine),
          m_writer(output, limits.lineBuffer + kMaxLineGrowth),
          m_inputPath(inputPath),
          m_questions(questions),
          m_tracing(lcAdjustedLines().isDebugEnabled()),
          m_parallel(limits.parallel && !m_tracing && std::thread::hardware_concurrency() > 1)
    {
    }

    RunResult copyAll();
    bool flush() { return m_writer.flush(); }

private:
    bool headerAccepted(bool hasHeader)
    {
        return hasHeader || m_questions.adjustUnrecognisedFile(m_inputPath);
    }
    RunResult finish(bool isHeaderLine);
    RunResult copyLine(const char *begin, const char *end);
    RunResult copyLongLine(bool isHeaderLine, bool *wasEnd);
    RunResult copyBlocks();

    LogReader m_reader;
    CopyWriter m_writer;
    ReadingMemo m_memo;
    const QString &m_inputPath;
    AdjustmentQuestions &m_questions;
    const bool m_tracing;
    const bool m_parallel;
    ReadingMemo m_workerMemo;
    QByteArray m_firstOut;
    QByteArray m_secondOut;
};

RunResult Run::copyAll()
{
    for (qint64 lineNumber = 0;; ++lineNumber) {
        // Once the header has been checked, whole blocks of lines can go.
        if (lineNumber >= 2 && m_parallel) {
            const RunResult result = copyBlocks();
            if (result != RunResult::Created)
                return result;
        }
        // The header is the second line: a one-line file has none.
        const bool isHeaderLine = lineNumber == 1;
        const char *begin = nullptr;
        const char *end = nullptr;
        RunResult result = RunResult::Created;
        switch (m_reader.next(&begin, &end, isHeaderLine)) {
        case LogReader::Next::Failed:
            return RunResult::ReadFailed;
        case LogReader::Next::LineTooLong:
            return RunResult::LineTooLong;
        case LogReader::Next::End:
            return finish(isHeaderLine);
        case LogReader::Next::Line:
            if (isHeaderLine && !headerAccepted(hasLogHeader(begin, end)))
                return RunResult::AbortedAtHeader;
            result = copyLine(begin, end);
            break;
        case LogReader::Next::LongLine: {
            bool wasEnd = false;
            result = copyLongLine(isHeaderLine, &wasEnd);
            if (wasEnd)
                return finish(isHeaderLine);
            break;
        }
        }
        if (result != RunResult::Created)
            return result;
    }
}

RunResult Run::finish(bool isHeaderLine)
{
    if (isHeaderLine && !headerAccepted(false))
        return RunResult::AbortedAtHeader;
    if (m_tracing)
        traceLine(nullptr, 0);
    return RunResult::Created;
}

// Copies the log a block of lines at a time on two threads, for as long as
// it has whole lines at hand; a line longer than a block, the end and
// failures are left to the line by line copy. Each thread takes the next
// block, adjusts it, and writes it when all blocks before it are written, so
// one thread reads or writes while the other adjusts. A thread takes its
// next block only after writing its last, which keeps every block in use
// valid: the reader reuses a block's memory two blocks later.
RunResult Run::copyBlocks()
{
    const TextEncoding &encoding = m_reader.encoding();
    std::mutex reading;
    std::mutex writing;
    std::condition_variable written;
    qint64 blocksTaken = 0;
    qint64 blocksWritten = 0;
    bool noMoreBlocks = false;
    bool writeFailed = false;

    auto work = [&](ReadingMemo &memo, QByteArray &out) {
        for (;;) {
            char *begin = nullptr;
            char *end = nullptr;
            qint64 block = 0;
            {
                const std::lock_guard<std::mutex> lock(reading);
                if (noMoreBlocks || !m_reader.nextBlock(&begin, &end)) {
                    noMoreBlocks = true;
                    return;
                }
                block = blocksTaken++;
            }
            adjustBlock(begin, end, encoding, memo, out);
            std::unique_lock<std::mutex> lock(writing);
            written.wait(lock, [&] { return blocksWritten == block; });
            if (!writeFailed && !m_writer.writeThrough(out)) {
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
        worker = std::thread(work, std::ref(m_workerMemo), std::ref(m_secondOut));
    } catch (const std::system_error &) {
        // No thread to be had: this one alone does the work.
    }
    work(m_memo, m_firstOut);
    if (worker.joinable())
        worker.join();
    return writeFailed ? RunResult::WriteFailed : RunResult::Created;
}

RunResult Run::copyLine(const char *begin, const char *end)
{
    const qint64 room = qint64(end - begin) + kMaxLineGrowth;
    if (room <= m_writer.capacity()) {
        char *const start = m_writer.room(room);
        if (!start)
            return RunResult::WriteFailed;
        char *const stop = writeAdjustedLine(begin, end, m_reader.encoding(), start, &m_memo);
        if (m_tracing)
            traceLine(start, stop - start);
        m_writer.advance(stop);
        return RunResult::Created;
    }
    // A line held whole that is longer than the write buffer.
    LineScanner scanner(m_reader.encoding());
    scanner.feed(begin, end);
    const LinePlan plan = scanner.finish();
    PlannedLineCopy copy(plan, m_writer, m_tracing);
    return copy.feed(begin, end) && copy.finish() ? RunResult::Created : RunResult::WriteFailed;
}

// Sets `wasEnd` for carriage returns that run to the end of the input: they
// are no line.
RunResult Run::copyLongLine(bool isHeaderLine, bool *wasEnd)
{
    const char *begin = nullptr;
    const char *end = nullptr;
    LinePlan plan; // copy the line unchanged, unless the first reading says otherwise
    qint64 length = -1;
    // What to write for a data line depends on all of it, and so does the
    // header check: read such a line once to decide, then again to copy.
    if (m_reader.canReadAgain() && (isHeaderLine || m_reader.longLineMayBeData())) {
        LineScanner scanner(m_reader.encoding());
        while (m_reader.nextPiece(&begin, &end))
            scanner.feed(begin, end);
        if (m_reader.failed())
            return RunResult::ReadFailed;
        if (scanner.length() == 0 && !m_reader.endedAtLineFeed()) {
            *wasEnd = true;
            return RunResult::Created;
        }
        if (!m_reader.readLongLineAgain())
            return RunResult::ReadFailed;
        if (isHeaderLine && !headerAccepted(scanner.containsLogHeader()))
            return RunResult::AbortedAtHeader;
        plan = scanner.finish();
        length = scanner.length();
    }
    PlannedLineCopy copy(plan, m_writer, m_tracing);
    while (m_reader.nextPiece(&begin, &end)) {
        if (!copy.feed(begin, end))
            return RunResult::WriteFailed;
    }
    // A line that is not what it was a moment ago: the file is being changed.
    if (m_reader.failed() || (length >= 0 && copy.length() != length))
        return RunResult::ReadFailed;
    if (copy.length() == 0 && !m_reader.endedAtLineFeed()) {
        *wasEnd = true;
        return RunResult::Created;
    }
    return copy.finish() ? RunResult::Created : RunResult::WriteFailed;
}

QString outputProblem(const QString &outputPath, const QSaveFile &output)
{
    if (QFileInfo(outputPath).isDir())
        return QStringLiteral("a folder of that name is in the way");
    return output.errorString();
}

} // namespace

QString adjustedPath(const QString &inputPath)
{
    using Index = decltype(inputPath.size()); // int in Qt 5, qsizetype in Qt 6
    Index nameStart = inputPath.lastIndexOf(QLatin1Char('/')) + 1;
#ifdef Q_OS_WIN
    nameStart = std::max<Index>({nameStart, inputPath.lastIndexOf(QLatin1Char('\\')) + 1,
                                 inputPath.lastIndexOf(QLatin1Char(':')) + 1});
#endif
    const Index at = std::max<Index>(inputPath.size() - 4, nameStart);
    return QString(inputPath).insert(at, QLatin1String("_adjusted"));
}

RunOutcome adjustLog(const QString &inputPath, AdjustmentQuestions &questions,
                     const RunLimits &limits)
{
    QFile input(inputPath);
    const QString inputProblem = openInput(input);
    if (!inputProblem.isEmpty())
        return {RunResult::InputUnopenable, QString(), inputProblem};

    const QString outputPath = adjustedPath(inputPath);
    const QFileInfo existing(outputPath);
    if (existing.exists() || existing.isSymLink()) {
        if (!questions.replaceExistingCopy(outputPath))
            return {RunResult::OverwriteDeclined, outputPath};
        // The copy would be written through a link to wherever it points,
        // possibly the input itself: replace the link, never its target.
        if (existing.isSymLink() && !QFile::remove(outputPath))
            return {RunResult::OutputUnopenable, outputPath, QStringLiteral("cannot remove the link")};
    }

    // Text mode: each line feed becomes the platform's line ending.
    QSaveFile output(outputPath);
    if (!output.open(QIODevice::WriteOnly | QIODevice::Text))
        return {RunResult::OutputUnopenable, outputPath, outputProblem(outputPath, output)};

    Run run(input, output, inputPath, questions, limits);
    const RunResult result = run.copyAll();
    switch (result) {
    case RunResult::Created:
        break;
    case RunResult::LineTooLong:
        return {result, outputPath,
                QStringLiteral("over %1, the most that is held of a file that can only be read once")
                    .arg(limits.wholeLine >= (1 << 20) ? QStringLiteral("%1 MiB").arg(limits.wholeLine >> 20)
                                                       : QStringLiteral("%1 KiB").arg(limits.wholeLine >> 10))};
    case RunResult::ReadFailed:
        return {result, outputPath, input.errorString()};
    case RunResult::WriteFailed:
        return {result, outputPath, output.errorString()};
    default:
        return {result, outputPath};
    }
    if (!run.flush() || !output.commit())
        return {RunResult::WriteFailed, outputPath, output.errorString()};
    return {RunResult::Created, outputPath};
}

QString statusText(const RunOutcome &outcome)
{
    switch (outcome.result) {
    case RunResult::Created:
        return QLatin1String("Created file ") + outcome.outputPath;
    case RunResult::InputUnopenable:
        return QStringLiteral("Cannot open file");
    case RunResult::ReadFailed:
        return QStringLiteral("Cannot read file");
    case RunResult::LineTooLong:
        return QStringLiteral("Cannot read file: a line is too long");
    case RunResult::OutputUnopenable:
        return QStringLiteral("Cannot open output file");
    case RunResult::WriteFailed:
        return QStringLiteral("Cannot write output file");
    case RunResult::AbortedAtHeader:
        return QStringLiteral("File adjustment aborted");
    case RunResult::OverwriteDeclined:
        break;
    }
    return QString();
}

} // namespace quarnel
