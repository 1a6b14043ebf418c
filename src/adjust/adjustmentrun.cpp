// One adjustment of one log: open the log, find the copy's name beside it,
// ask before replacing an earlier copy or adjusting a file without the
// header, copy every line through the line rule, and put the copy in place.

#include "adjustmentrun.h"

#include "blockcopy.h"
#include "copyfile.h"
#include "copywriter.h"
#include "fileaccess.h"
#include "linerule.h"
#include "linescanner.h"
#include "logreader.h"
#include "plannedlinecopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <memory>
#include <mutex>
#include <new>
#include <string_view>
#include <thread>
#include <vector>

namespace quarnel {

Q_LOGGING_CATEGORY(lcAdjustedLines, "quarnel.lines")

namespace {

bool hasLogHeader(const char *begin, const char *end)
{
    return std::string_view(begin, std::size_t(end - begin)).find(kLogHeaderText)
           != std::string_view::npos;
}

// Sends the text written for one line to the debug channel: the rule's own
// text, which ends in a line feed whatever the platform's line ending.
void traceLine(const char *begin, qint64 size)
{
    // A line's own text holds no carriage return: one before the end is
    // Windows' line ending.
    const bool windowsEnding = size >= 2 && begin[size - 2] == '\r';
    QString text = QString::fromLocal8Bit(begin, int(windowsEnding ? size - 1 : size));
    if (windowsEnding)
        text[text.size() - 1] = QLatin1Char('\n');
    qCDebug(lcAdjustedLines) << text;
}

// Readings of at most eight ASCII characters, all the memo keeps, read the
// same in every log, so a memo goes from run to run: a batch of small logs
// neither clears nor fills a new table for each. A run borrows one that an
// earlier run gave back, or a new one, and gives it back as it ends; there
// are never more than the runs at once. (Not a memo each thread keeps for
// itself: MinGW's runtime may free a thread's own storage before the objects
// in it are destroyed, which crashed the Windows batch command now and then
// as its threads ended.)
class BorrowedMemo
{
public:
    BorrowedMemo()
    {
        Pool &pool = returned();
        const std::lock_guard<std::mutex> lock(pool.mutex);
        if (pool.memos.empty()) {
            m_memo.reset(new ReadingMemo);
        } else {
            m_memo = std::move(pool.memos.back());
            pool.memos.pop_back();
        }
    }
    ~BorrowedMemo()
    {
        Pool &pool = returned();
        const std::lock_guard<std::mutex> lock(pool.mutex);
        pool.memos.push_back(std::move(m_memo));
    }
    BorrowedMemo(const BorrowedMemo &) = delete;
    BorrowedMemo &operator=(const BorrowedMemo &) = delete;

    ReadingMemo &memo() { return *m_memo; }

private:
    struct Pool
    {
        std::mutex mutex;
        std::vector<std::unique_ptr<ReadingMemo>> memos;
    };
    static Pool &returned()
    {
        static Pool pool;
        return pool;
    }

    std::unique_ptr<ReadingMemo> m_memo;
};

// Whether a second thread can run beside this one; asked once.
bool secondCore()
{
    static const bool available = std::thread::hardware_concurrency() > 1;
    return available;
}

// The buffer for lines of a log of `size` bytes: a small log needs no more
// than itself (a little more, so that its end is seen in one read), which
// keeps a batch of many small logs on many threads small in memory.
qint64 bufferFor(qint64 size, const RunLimits &limits)
{
    constexpr qint64 kSmallest = 4096;
    return size < 0 ? limits.lineBuffer : std::min(limits.lineBuffer, std::max(kSmallest, size + kSmallest));
}

// A run that goes line by line looks for a stop every 1024 lines: where the
// line count masked with this is zero.
constexpr qint64 kStopCheckLineMask = 1023;

// Where a step of the run leaves it: on to the next line, at the end of the
// log, or done with a result (a failure, or a stop).
class Step
{
public:
    static Step next() { return Step(Kind::Next, RunResult::Created); }
    static Step logEnded() { return Step(Kind::LogEnded, RunResult::Created); }
    static Step done(RunResult result) { return Step(Kind::Done, result); }
    bool goesOn() const { return m_kind == Kind::Next; }
    bool endsLog() const { return m_kind == Kind::LogEnded; }
    RunResult result() const { return m_result; }

private:
    enum class Kind { Next, LogEnded, Done };
    Step(Kind kind, RunResult result) : m_kind(kind), m_result(result) {}
    Kind m_kind;
    RunResult m_result;
};

// A line longer than the buffer, as its first reading found it.
struct LongLine
{
    LinePlan plan;       // copy the line unchanged, unless its reading says otherwise
    qint64 length = -1;  // its length where it was read once already
    bool hasHeader = false;
};

// One run over an opened input and output: blocks of lines where it can,
// else the next line, until the log ends.
class Run
{
public:
    // `size` is the log's, or -1 for a pipe.
    Run(QIODevice &input, qint64 size, QIODevice &output, bool canSeek, const QString &inputName,
        RunDelegate &delegate, const RunLimits &limits);

    RunResult copyAll();
    bool flush() { return m_writer.flush(); }
    bool stopped() const { return m_reader.stopped(); }
    const LineTally &tally() const { return m_tally; }
    // Why reading failed, where the device does not know.
    const QString &readProblem() const { return m_readProblem; }

private:
    ReadingMemo &memo() { return m_borrowedMemo.memo(); }
    Step copyBlocks();
    Step copyNextLine();
    // The check of the second line, "Conditions log", or of its absence in a
    // log that ends before it.
    bool headerAccepted(bool hasHeader) { return hasHeader || m_delegate.adjustUnrecognisedFile(m_inputName); }
    RunResult finish();
    Step copyLine(const char *begin, const char *end);
    Step readLongLineOnce(bool isHeaderLine, LongLine *line);
    Step copyLongLine(const LongLine &line);
    Step finishPlannedCopy(PlannedLineCopy &copy);

    LogReader m_reader;
    CopyWriter m_writer;
    const QString &m_inputName;
    RunDelegate &m_delegate;
    const bool m_tracing;
    BorrowedMemo m_borrowedMemo; // shared with the block copy's first thread
    std::unique_ptr<BlockCopier> m_blocks; // when the log is copied a block at a time
    LineTally m_tally; // the lines handled so far
    QString m_readProblem;
};

Run::Run(QIODevice &input, qint64 size, QIODevice &output, bool canSeek, const QString &inputName,
         RunDelegate &delegate, const RunLimits &limits)
    : m_reader(input, bufferFor(size, limits), limits.wholeLine, canSeek),
      m_writer(output, bufferFor(size, limits) + kMaxLineGrowth), m_inputName(inputName), m_delegate(delegate),
      m_tracing(lcAdjustedLines().isDebugEnabled())
{
    m_reader.setReadWatch([&delegate, size](qint64 bytesRead) {
        delegate.progressed(bytesRead, size);
        return !delegate.stopRequested();
    });
    // Lines written one by one to the debug channel go one by one. A second
    // thread pays only where there are blocks enough to share: a log of a
    // block or two is copied on the calling thread alone, with no thread to
    // start, wake or wait for, which is what most logs of a batch are.
    if (limits.parallel && !m_tracing) {
        const bool share = secondCore() && (size < 0 || size > 2 * limits.lineBuffer);
        m_blocks.reset(new BlockCopier(m_reader, m_writer, kPlatformLineEnds, memo(), share));
    }
}

RunResult Run::copyAll()
{
    for (;;) {
        Step step = copyBlocks();
        if (step.goesOn())
            step = copyNextLine();
        if (step.endsLog())
            return finish();
        if (!step.goesOn())
            return step.result();
        // Lines sent one by one to a slow debug channel (Windows' takes tens
        // of microseconds each) may take seconds between two reads: a stop
        // is looked for between lines too.
        if ((++m_tally.lines & kStopCheckLineMask) == 0 && m_delegate.stopRequested())
            return RunResult::Cancelled;
    }
}

// Once the header has been checked, whole blocks of lines can go.
Step Run::copyBlocks()
{
    if (m_tally.lines < 2 || !m_blocks)
        return Step::next();
    const bool written = m_blocks->copy();
    m_tally.append(m_blocks->tally());
    return written ? Step::next() : Step::done(RunResult::WriteFailed);
}

Step Run::copyNextLine()
{
    // The header is the second line: a one-line file has none.
    const bool isHeaderLine = m_tally.lines == 1;
    const char *begin = nullptr;
    const char *end = nullptr;
    const LogReader::Next next = m_reader.next(&begin, &end, isHeaderLine);
    switch (next) {
    case LogReader::Next::Failed:
        return Step::done(RunResult::ReadFailed);
    case LogReader::Next::LineTooLong:
        return Step::done(RunResult::LineTooLong);
    case LogReader::Next::End:
        return Step::logEnded();
    case LogReader::Next::Line:
    case LogReader::Next::LongLine:
        break;
    }
    LongLine longLine;
    if (next == LogReader::Next::LongLine) {
        const Step read = readLongLineOnce(isHeaderLine, &longLine);
        if (!read.goesOn())
            return read;
    }
    const bool hasHeader = next == LogReader::Next::Line ? hasLogHeader(begin, end) : longLine.hasHeader;
    if (isHeaderLine && !headerAccepted(hasHeader))
        return Step::done(RunResult::AbortedAtHeader);
    return next == LogReader::Next::Line ? copyLine(begin, end) : copyLongLine(longLine);
}

// The log ended; before its second line, an empty log, as a copy cut short
// leaves it, does too, the header is missing.
RunResult Run::finish()
{
    // The second thread is done: let it go while it is still awake.
    m_blocks.reset();
    if (m_tally.lines <= 1 && !headerAccepted(false))
        return RunResult::AbortedAtHeader;
    if (m_tracing)
        traceLine(nullptr, 0);
    return RunResult::Created;
}

Step Run::copyLine(const char *begin, const char *end)
{
    const qint64 room = qint64(end - begin) + kMaxLineGrowth;
    if (room <= m_writer.capacity()) {
        char *const start = m_writer.room(room);
        if (!start)
            return Step::done(RunResult::WriteFailed);
        LineShape shape = shapeOfLine(begin, end);
        if (!m_reader.readingCuts().empty())
            shape.cuts = &m_reader.readingCuts();
        bool leftUncorrected = false;
        char *const stop =
            writeAdjustedLine(shape, m_reader.encoding(), start, &memo(), &leftUncorrected, kPlatformLineEnds);
        if (leftUncorrected)
            m_tally.leftUncorrected();
        if (m_tracing)
            traceLine(start, stop - start);
        m_writer.advance(stop);
        return Step::next();
    }
    // A line held whole that is longer than the write buffer.
    LineScanner scanner(m_reader.encoding());
    scanner.feed(begin, end);
    scanner.setReadingCuts(m_reader.readingCuts());
    const LinePlan plan = scanner.finish();
    PlannedLineCopy copy(plan, m_writer, kPlatformLineEnds, m_tracing);
    if (!copy.feed(begin, end))
        return Step::done(RunResult::WriteFailed);
    return finishPlannedCopy(copy);
}

Step Run::finishPlannedCopy(PlannedLineCopy &copy)
{
    if (!copy.finish())
        return Step::done(RunResult::WriteFailed);
    if (copy.plan().uncorrected)
        m_tally.leftUncorrected();
    if (m_tracing)
        traceLine(copy.trace().constData(), copy.trace().size());
    return Step::next();
}

// What to write for a data line depends on all of it, and so does the
// header check: such a line is read once to decide, then again to copy.
// Carriage returns that run to the end of the input are no line: the log
// ends there.
Step Run::readLongLineOnce(bool isHeaderLine, LongLine *line)
{
    if (!m_reader.canReadAgain() || !(isHeaderLine || m_reader.longLineMayBeData()))
        return Step::next();
    LineScanner scanner(m_reader.encoding());
    const char *begin = nullptr;
    const char *end = nullptr;
    while (m_reader.nextPiece(&begin, &end))
        scanner.feed(begin, end);
    if (m_reader.failed())
        return Step::done(RunResult::ReadFailed);
    scanner.setReadingCuts(m_reader.readingCuts()); // before the second reading
    if (scanner.length() == 0 && !m_reader.endedAtLineFeed())
        return Step::logEnded();
    if (!m_reader.readLongLineAgain())
        return Step::done(RunResult::ReadFailed);
    line->hasHeader = scanner.containsLogHeader();
    line->plan = scanner.finish();
    line->length = scanner.length();
    return Step::next();
}

Step Run::copyLongLine(const LongLine &line)
{
    PlannedLineCopy copy(line.plan, m_writer, kPlatformLineEnds, m_tracing);
    const char *begin = nullptr;
    const char *end = nullptr;
    while (m_reader.nextPiece(&begin, &end)) {
        if (!copy.feed(begin, end))
            return Step::done(RunResult::WriteFailed);
    }
    if (m_reader.failed())
        return Step::done(RunResult::ReadFailed);
    // A line that is not what it was a moment ago: the file is being changed.
    if (line.length >= 0 && copy.length() != line.length) {
        m_readProblem = QStringLiteral("the file changed while it was being read");
        return Step::done(RunResult::ReadFailed);
    }
    if (copy.length() == 0 && !m_reader.endedAtLineFeed())
        return Step::logEnded();
    return finishPlannedCopy(copy);
}

// What the system said of a device, or what a run knows better.
QString problemOf(const QIODevice &device, const QString &known = QString())
{
    if (!known.isEmpty())
        return known;
    const QString said = device.errorString();
    return said.isEmpty() || said == QLatin1String("Unknown error") ? QStringLiteral("the system gave no reason")
                                                                     : said;
}

// Copies `input`, of `size` bytes (-1 for a pipe), to `output` and says how
// it went; a copy to take its place is not committed here.
RunOutcome copyBetween(QIODevice &input, qint64 size, QIODevice &output, bool canSeek, const QString &inputName,
                       RunDelegate &delegate, const RunLimits &limits)
{
    Run run(input, size, output, canSeek, inputName, delegate, limits);
    RunResult result = run.copyAll();
    if (result == RunResult::Created && !run.flush())
        result = RunResult::WriteFailed;
    if (result != RunResult::Created && (run.stopped() || delegate.stopRequested()))
        return {RunResult::Cancelled, QString()};
    switch (result) {
    case RunResult::Created: {
        RunOutcome outcome{result, QString()};
        outcome.uncorrectedReadings = run.tally().uncorrected;
        outcome.firstUncorrectedLine = run.tally().firstUncorrected + 1;
        return outcome;
    }
    case RunResult::LineTooLong:
        return {result, QString(),
                QStringLiteral("over %1, the most that is held of a file that can only be read once")
                    .arg(limits.wholeLine >= (1 << 20) ? QStringLiteral("%1 MiB").arg(limits.wholeLine >> 20)
                                                       : QStringLiteral("%1 KiB").arg(limits.wholeLine >> 10))};
    case RunResult::ReadFailed:
        return {result, QString(), problemOf(input, run.readProblem())};
    case RunResult::WriteFailed:
        return {result, QString(), problemOf(output)};
    default:
        return {result, QString()};
    }
}

} // namespace

namespace {

const QLatin1String kCopyMark("_adjusted");

// Where the name begins in `path`.
int nameStartOf(const QString &path)
{
    using Index = decltype(path.size()); // int in Qt 5, qsizetype in Qt 6
    Index start = path.lastIndexOf(QLatin1Char('/')) + 1;
#ifdef Q_OS_WIN
    start = std::max<Index>({start, path.lastIndexOf(QLatin1Char('\\')) + 1, path.lastIndexOf(QLatin1Char(':')) + 1});
#endif
    return int(start);
}

// Where a copy's name takes "_adjusted" in a log's name of `nameSize`
// characters that begins at `nameStart`: before its last four characters
// (its ".txt"), or at the start of a shorter name.
int markPlace(int nameStart, int nameSize)
{
    return nameStart + std::max(nameSize - 4, 0);
}

} // namespace

QString adjustedPath(const QString &inputPath)
{
    const int nameStart = nameStartOf(inputPath);
    return QString(inputPath).insert(markPlace(nameStart, int(inputPath.size()) - nameStart), kCopyMark);
}

bool looksLikeAdjustedCopy(const QString &path)
{
    // Where adjustedPath() would have put the mark into the name of the
    // log this one is the copy of.
    const int nameStart = nameStartOf(path);
    const int logNameSize = int(path.size()) - nameStart - kCopyMark.size();
    return logNameSize >= 0
           && path.mid(markPlace(nameStart, logNameSize), kCopyMark.size()).compare(kCopyMark, Qt::CaseInsensitive)
                  == 0;
}

namespace {

// Makes the copy of the log at `inputPath` in its copy file, `output`,
// leaving it beside its place.
RunOutcome makeCopy(const QString &inputPath, RunDelegate &delegate, const RunLimits &limits,
                    std::unique_ptr<CopyFile> *output)
{
    QString problem;
    qint64 size = -1;
    LogRights rights;
    const std::unique_ptr<QIODevice> input =
        openInput(inputPath, [&delegate] { return delegate.stopRequested(); }, &size, &problem, &rights);
    if (!input) {
        if (delegate.stopRequested())
            return {RunResult::Cancelled, QString()};
        return {RunResult::InputUnopenable, QString(), problem};
    }
    // Correcting a copy again lowers its temperatures a second time.
    if (looksLikeAdjustedCopy(inputPath) && !delegate.adjustCopyAgain(inputPath))
        return {delegate.stopRequested() ? RunResult::Cancelled : RunResult::AdjustedCopyDeclined, QString()};

    const QString outputPath = adjustedPath(inputPath);
    // Where the copy really goes, whatever links and ".." lead there: the
    // temporary file is made beside it.
    CopyPlace place;
    if (!findCopyPlace(outputPath, rights, &place, &problem))
        return {RunResult::OutputUnopenable, outputPath, problem};
    // A link there is replaced itself, never written through to wherever
    // it points (possibly the input), and only as the copy takes its place.
    if (place.agreed.kind != CopyOccupant::None && !delegate.replaceExistingCopy(outputPath))
        return {delegate.stopRequested() ? RunResult::Cancelled : RunResult::OverwriteDeclined, outputPath};

    *output = createCopyFile(place, &problem);
    if (!*output)
        return {RunResult::OutputUnopenable, outputPath, problem};

    RunOutcome outcome = copyBetween(*input, size, (*output)->device(), true, inputPath, delegate, limits);
    outcome.outputPath = outputPath;
    return outcome; // a failed copy's file goes with `output`
}

// Puts the copy in `output` in its place.
RunOutcome place(CopyFile &output, const RunOutcome &made)
{
    QString problem;
    switch (output.commit(&problem)) {
    case CopyFile::Placed: {
        RunOutcome placed = made;
        placed.folderToSync = output.nameWaitsForFolderSync();
        return placed;
    }
    case CopyFile::PlaceTaken:
        return {RunResult::CopyAppeared, made.outputPath};
    case CopyFile::Failed:
        break;
    }
    return {RunResult::WriteFailed, made.outputPath, problem};
}

// Runs `run`, or fails it where memory runs out: one log too many for the
// memory at hand does not bring down the batch or the window around it.
template<class Run>
RunOutcome withinMemory(Run run)
{
    try {
        return run();
    } catch (const std::bad_alloc &) {
        return {RunResult::OutOfMemory, QString()};
    }
}

} // namespace

PreparedCopy::PreparedCopy(std::unique_ptr<CopyFile> file, const RunOutcome &outcome)
    : m_file(std::move(file)), m_outcome(outcome)
{
}

PreparedCopy::~PreparedCopy() = default;

RunOutcome adjustLog(const QString &inputPath, RunDelegate &delegate,
                     const RunLimits &limits)
{
    return withinMemory([&]() -> RunOutcome {
        std::unique_ptr<CopyFile> output;
        // Made durable as it takes its place.
        const RunOutcome made = makeCopy(inputPath, delegate, limits, &output);
        if (made.result != RunResult::Created)
            return made;
        if (delegate.stopRequested())
            return {RunResult::Cancelled, made.outputPath};
        RunOutcome placed = place(*output, made);
        if (!placed.folderToSync)
            return placed;
        // Said to be created only once its name is on disk too.
        placed.folderToSync = false;
        const QString problem = syncFolderOf(made.outputPath);
        return problem.isEmpty() ? placed : RunOutcome{RunResult::WriteFailed, made.outputPath, problem};
    });
}

RunOutcome prepareCopy(const QString &inputPath, RunDelegate &delegate,
                       std::unique_ptr<PreparedCopy> *prepared, const RunLimits &limits)
{
    return withinMemory([&]() -> RunOutcome {
        std::unique_ptr<CopyFile> output;
        const RunOutcome made = makeCopy(inputPath, delegate, limits, &output);
        if (made.result == RunResult::Created)
            prepared->reset(new PreparedCopy(std::move(output), made));
        return made;
    });
}

QString makeDurable(PreparedCopy &prepared)
{
    return prepared.m_file->syncAhead();
}

RunOutcome placeCopy(std::unique_ptr<PreparedCopy> prepared)
{
    return place(*prepared->m_file, prepared->m_outcome);
}

RunOutcome adjustStream(QIODevice &input, QIODevice &output, const QString &inputName,
                        RunDelegate &delegate, const RunLimits &limits)
{
    return withinMemory([&] {
        return copyBetween(input, input.isSequential() ? -1 : input.size(), output, false, inputName, delegate,
                           limits);
    });
}

QString statusText(const RunOutcome &outcome)
{
    switch (outcome.result) {
    case RunResult::Created:
        // Paths are shown as the system writes them (backslashes on Windows).
        return QLatin1String("Created file ") + QDir::toNativeSeparators(outcome.outputPath);
    case RunResult::InputUnopenable:
        return QStringLiteral("Cannot open file");
    case RunResult::ReadFailed:
        return QStringLiteral("Cannot read file (%1)").arg(outcome.reason);
    case RunResult::LineTooLong:
        return QStringLiteral("Cannot read file: a line is too long");
    case RunResult::OutputUnopenable:
        return QStringLiteral("Cannot open output file");
    case RunResult::WriteFailed:
        return QStringLiteral("Cannot write output file (%1)").arg(outcome.reason);
    case RunResult::AbortedAtHeader:
    case RunResult::AdjustedCopyDeclined:
        return QStringLiteral("File adjustment aborted");
    case RunResult::CopyAppeared:
        return QStringLiteral("%1 appeared while the copy was made; it was left as it is")
            .arg(QDir::toNativeSeparators(outcome.outputPath));
    case RunResult::OutOfMemory:
        return QStringLiteral("Cannot adjust file (out of memory)");
    case RunResult::OverwriteDeclined:
    case RunResult::Cancelled:
        break;
    }
    return QString();
}

QString uncorrectedText(const RunOutcome &outcome)
{
    if (outcome.result != RunResult::Created || outcome.uncorrectedReadings == 0)
        return QString();
    if (outcome.uncorrectedReadings == 1)
        return QStringLiteral("1 reading was left uncorrected (at line %1)").arg(outcome.firstUncorrectedLine);
    return QStringLiteral("%1 readings were left uncorrected (first at line %2)")
        .arg(outcome.uncorrectedReadings)
        .arg(outcome.firstUncorrectedLine);
}

} // namespace quarnel
