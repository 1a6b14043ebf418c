#ifndef QUARNEL_ADJUSTMENTRUN_H
#define QUARNEL_ADJUSTMENTRUN_H

#include <QLoggingCategory>
#include <QString>

namespace quarnel {

// Every line written to a copy is also sent here as a debug message (the text
// with its line feed, as qDebug quotes a string); the batch command turns it off.
Q_DECLARE_LOGGING_CATEGORY(lcAdjustedLines)

// The two things a run may need to ask whoever started it.
class AdjustmentQuestions
{
public:
    virtual ~AdjustmentQuestions() = default;
    // A file (or a link) already stands where the copy goes: replace it?
    virtual bool replaceExistingCopy(const QString &outputPath) = 0;
    // The second line lacks "Conditions log": adjust the file all the same?
    virtual bool adjustUnrecognisedFile(const QString &inputPath) = 0;
};

enum class RunResult {
    Created,
    InputUnopenable,
    ReadFailed,
    OutputUnopenable,
    WriteFailed,
    AbortedAtHeader,
    OverwriteDeclined,
    LineTooLong, // a line to hold whole, from a source read once, passed the limit
};

struct RunOutcome
{
    RunResult result;
    QString outputPath; // empty when the run ended before deriving it
    QString reason = QString(); // what the system said, where it said more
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

// Writes the adjusted copy of the log at `inputPath` beside it. The copy is
// built in a temporary file and takes its place only when complete, so a
// failed or aborted run leaves no partial file and an earlier copy intact; the
// input is only read. Memory use depends neither on the size of the log nor
// on the length of its lines.
RunOutcome adjustLog(const QString &inputPath, AdjustmentQuestions &questions,
                     const RunLimits &limits = RunLimits());

// What the user is told about an outcome; empty for a declined overwrite,
// which ends the run silently.
QString statusText(const RunOutcome &outcome);

} // namespace quarnel

#endif
