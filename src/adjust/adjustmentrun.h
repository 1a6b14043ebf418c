// One adjustment of one log: open the log, find the copy's name beside it,
// ask before replacing an earlier copy or adjusting a file without the
// header, copy every line through the line rule, and put the copy in place.

#ifndef QUARNEL_ADJUSTMENTRUN_H
#define QUARNEL_ADJUSTMENTRUN_H

#include <QLoggingCategory>
#include <QString>

#include <memory>

class QIODevice;

namespace quarnel {

class CopyFile;

// Every line written to a copy is also sent here as a debug message (the text
// with its line feed, as qDebug quotes a string); the batch command turns it off.
Q_DECLARE_LOGGING_CATEGORY(lcAdjustedLines)

// The run's delegate: what a run asks of whoever started it (its two
// questions), what it tells them while it works (progress) and how it learns
// that it should stop. Everything is called on the thread the run works on;
// a run on two threads reports its progress from either, never from both at
// once.
class RunDelegate
{
public:
    virtual ~RunDelegate() = default;
    // A file (or a link) already stands where the copy goes: replace it?
    virtual bool replaceExistingCopy(const QString &outputPath) = 0;
    // The second line lacks "Conditions log": adjust the file all the same?
    virtual bool adjustUnrecognisedFile(const QString &inputPath) = 0;
    // The log's name is that of an adjusted copy (looksLikeAdjustedCopy()):
    // correct its temperatures a second time? Asked before it is read.
    virtual bool adjustCopyAgain(const QString & /*inputPath*/) { return false; }

    // Bytes of the log read so far, of `totalBytes` (-1 where its size is not
    // known: a pipe). Told about once for every MiB read.
    virtual void progressed(qint64 /*bytesRead*/, qint64 /*totalBytes*/) {}
    // Asked as often as progress is told, while the run waits for a pipe's
    // writer, and before the copy takes its place: true ends the run as
    // Cancelled, with no copy written and an earlier copy left as it was.
    virtual bool stopRequested() { return false; }
};

enum class RunResult {
    Created,
    InputUnopenable,
    ReadFailed,
    OutputUnopenable,
    WriteFailed,
    AbortedAtHeader,
    AdjustedCopyDeclined, // the log looks like an adjusted copy, and was left alone
    OverwriteDeclined,
    LineTooLong,  // a line to hold whole, from a source read once, passed the limit
    Cancelled,    // stopRequested() said so
    CopyAppeared, // a file came to stand where the copy goes, and was left as it is
    OutOfMemory,
};

struct RunOutcome
{
    RunResult result;
    QString outputPath; // empty when the run ended before deriving it
    QString reason = QString(); // what the system said, where it said more
    // Data lines whose reading was left as it was because it is no number
    // (a decimal comma, an empty field, letters), is too long to read, or
    // is missing (fewer than three fields); "nan" is kept on purpose and not
    // counted. Set for a written copy.
    qint64 uncorrectedReadings = 0;
    qint64 firstUncorrectedLine = 0; // its line number, from 1 as editors count
    // A copy put in its place whose name reaches the disk only once its
    // folder is synced (see placeCopy()).
    bool folderToSync = false;
};

// How much memory a run may use for lines. The defaults keep the whole run
// within a few MiB for any log; the tests set them small to reach the same
// paths with small files.
struct RunLimits
{
    // Lines up to this size are handled in memory; a longer one is read in
    // pieces, and twice where needed (a data line, the header line).
    qint64 lineBuffer = 1 << 20;
    // A source that cannot be read twice (a pipe, a UTF-16 log) holds such a
    // line whole, up to this size.
    qint64 wholeLine = 64 << 20;
    // Whether lines after the header may be adjusted a block at a time on
    // two threads, where the machine has two cores and no line is traced.
    bool parallel = true;
};

// The copy's path: "_adjusted" four characters before the end, so that
// "quarnel.txt" gives "quarnel_adjusted.txt"; for a file name shorter than
// four characters, in front of the file name. Always beside the input and
// never the input's own path.
QString adjustedPath(const QString &inputPath);

// Whether the file at `path` is named as this tool names its copies:
// "_adjusted" (in any letter case) before the last four characters of its
// name. Its temperatures are then likely corrected already.
bool looksLikeAdjustedCopy(const QString &path);

// Writes the adjusted copy of the log at `inputPath` beside it. The copy is
// built in a temporary file and takes its place only when complete, so a
// failed or aborted run leaves no partial file and an earlier copy intact; the
// input is only read. Memory use depends neither on the size of the log nor
// on the length of its lines.
RunOutcome adjustLog(const QString &inputPath, RunDelegate &delegate,
                     const RunLimits &limits = RunLimits());

// A copy made, complete and on disk, that has not yet taken the place of
// the earlier copy: placeCopy() puts it there, and dropping it leaves
// nothing behind. The batch command makes its copies so, in the order it
// reports them, while it makes the next.
class PreparedCopy
{
public:
    ~PreparedCopy();
    PreparedCopy(const PreparedCopy &) = delete;
    PreparedCopy &operator=(const PreparedCopy &) = delete;

private:
    friend RunOutcome prepareCopy(const QString &, RunDelegate &, std::unique_ptr<PreparedCopy> *,
                                  const RunLimits &);
    friend QString makeDurable(PreparedCopy &);
    friend RunOutcome placeCopy(std::unique_ptr<PreparedCopy>);
    PreparedCopy(std::unique_ptr<CopyFile> file, const RunOutcome &outcome);

    std::unique_ptr<CopyFile> m_file;
    RunOutcome m_outcome;
};

// adjustLog() but for its last step: with the outcome Created, the copy is
// complete in `prepared`, beside its place.
RunOutcome prepareCopy(const QString &inputPath, RunDelegate &delegate,
                       std::unique_ptr<PreparedCopy> *prepared, const RunLimits &limits = RunLimits());

// Makes a prepared copy durable now, where that lets the waits of several
// copies overlap, so that placing it is quick later; the system's words
// when that fails.
QString makeDurable(PreparedCopy &prepared);

// Puts a prepared copy in its place; the outcome of the whole run. Where
// the outcome says `folderToSync`, its name is on disk once its folder is
// synced (syncFolderOf() on its output path), which the batch command does
// once for all the copies of a folder that it puts in place together.
RunOutcome placeCopy(std::unique_ptr<PreparedCopy> prepared);

// The same between two devices opened already, for standard input and
// output: `input` is read once, from where it stands, and the copy goes to
// `output` as it is made (nothing of it is taken back when the run fails or
// is aborted). `inputName` is what the header question names.
RunOutcome adjustStream(QIODevice &input, QIODevice &output, const QString &inputName,
                        RunDelegate &delegate, const RunLimits &limits = RunLimits());

// What the user is told about an outcome; empty for a declined overwrite or
// a cancelled run, which end silently. Failures that the window's classic
// texts do not cover say their cause.
QString statusText(const RunOutcome &outcome);

// What is said of a written copy that left readings uncorrected, such as
// "2 readings were left uncorrected (first at line 5)"; empty when none was.
QString uncorrectedText(const RunOutcome &outcome);

} // namespace quarnel

#endif
