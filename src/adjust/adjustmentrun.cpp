#include "adjustmentrun.h"

#include "linerule.h"
#include "logreader.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <string_view>

namespace quarnel {

Q_LOGGING_CATEGORY(lcAdjustedLines, "quarnel.lines")

namespace {

constexpr int kWriteChunk = 1 << 16;

bool hasLogHeader(const char *begin, const char *end)
{
    return std::string_view(begin, std::size_t(end - begin)).find("Conditions log")
           != std::string_view::npos;
}

// Sends the text written for one line to the debug channel.
void traceLine(const char *begin, int size)
{
    qCDebug(lcAdjustedLines) << QString::fromLocal8Bit(begin, size);
}

} // namespace

QString adjustedPath(const QString &inputPath)
{
    int nameStart = inputPath.lastIndexOf(QLatin1Char('/')) + 1;
#ifdef Q_OS_WIN
    nameStart = std::max({nameStart, inputPath.lastIndexOf(QLatin1Char('\\')) + 1,
                          inputPath.lastIndexOf(QLatin1Char(':')) + 1});
#endif
    const int at = std::max(inputPath.size() - 4, nameStart);
    return QString(inputPath).insert(at, QLatin1String("_adjusted"));
}

RunOutcome adjustLog(const QString &inputPath, AdjustmentQuestions &questions)
{
    QFile input(inputPath);
    if (!input.open(QIODevice::ReadOnly))
        return {RunResult::InputUnopenable, QString()};

    const QString outputPath = adjustedPath(inputPath);
    const QFileInfo existing(outputPath);
    if (existing.exists() || existing.isSymLink()) {
        if (!questions.replaceExistingCopy(outputPath))
            return {RunResult::OverwriteDeclined, outputPath};
        // The copy would be written through a link to wherever it points,
        // possibly the input itself: replace the link, never its target.
        if (existing.isSymLink() && !QFile::remove(outputPath))
            return {RunResult::OutputUnopenable, outputPath};
    }

    // Text mode: each line feed becomes the platform's line ending.
    QSaveFile output(outputPath);
    if (!output.open(QIODevice::WriteOnly | QIODevice::Text))
        return {RunResult::OutputUnopenable, outputPath};

    LogReader reader(input);
    const bool tracing = lcAdjustedLines().isDebugEnabled();
    // Adjusted lines gather here and go out in large writes.
    QByteArray pending(kWriteChunk + kMaxLineGrowth, Qt::Uninitialized);
    char *buffer = pending.data();
    qint64 used = 0;
    const char *lineBegin = nullptr;
    const char *lineEnd = nullptr;
    for (qint64 lineNumber = 0;; ++lineNumber) {
        const bool gotLine = reader.readLine(&lineBegin, &lineEnd);
        if (reader.failed())
            return {RunResult::ReadFailed, outputPath};
        // A one-line file has no second line, so it fails the check too.
        if (lineNumber == 1 && !(gotLine && hasLogHeader(lineBegin, lineEnd))
            && !questions.adjustUnrecognisedFile(inputPath)) {
            return {RunResult::AbortedAtHeader, outputPath};
        }
        if (!gotLine) {
            if (tracing)
                traceLine(nullptr, 0);
            break;
        }
        const qint64 room = qint64(lineEnd - lineBegin) + kMaxLineGrowth;
        if (used + room > pending.size()) {
            if (output.write(buffer, used) != used)
                return {RunResult::WriteFailed, outputPath};
            used = 0;
            if (room > pending.size()) // a line longer than the usual write
                pending.resize(int(room));
            buffer = pending.data();
        }
        char *const start = buffer + used;
        char *const stop = writeAdjustedLine(lineBegin, lineEnd, reader.textCodec(), start);
        if (tracing)
            traceLine(start, int(stop - start));
        used = stop - buffer;
    }
    if (output.write(buffer, used) != used || !output.commit())
        return {RunResult::WriteFailed, outputPath};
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
