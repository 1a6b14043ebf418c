// The words the window says of runs: of one log, and of several together.

#include "runsummary.h"

#include <QDir>

using quarnel::RunOutcome;
using quarnel::RunResult;

namespace {

QString counted(qint64 count, const char *one, const char *many)
{
    return count == 1 ? QString::fromLatin1(one) : QString::fromLatin1(many).arg(count);
}

bool keptReadings(const RunOutcome &outcome)
{
    return outcome.result == RunResult::Created && outcome.uncorrectedReadings > 0;
}

} // namespace

bool isCorrectedCopy(const RunOutcome &outcome)
{
    return outcome.result == RunResult::Created && outcome.uncorrectedReadings == 0;
}

QString outcomeText(const RunOutcome &outcome)
{
    if (keptReadings(outcome)) {
        // Made but not wholly corrected: no success, and words that say so,
        // whatever the colours.
        return QStringLiteral("Created with %1: %2")
            .arg(counted(outcome.uncorrectedReadings, "1 uncorrected reading", "%1 uncorrected readings"),
                 QDir::toNativeSeparators(outcome.outputPath));
    }
    // A log that could not be opened says why where the system told more (a
    // folder given for a log, say).
    if (outcome.result == RunResult::InputUnopenable && !outcome.reason.isEmpty())
        return QStringLiteral("Cannot open file (%1)").arg(outcome.reason);
    return quarnel::statusText(outcome); // empty for a declined overwrite, a stopped run
}

RunSummary summarize(const QStringList &logs, const std::vector<RunOutcome> &outcomes)
{
    int created = 0, failed = 0, uncorrected = 0, declined = 0;
    RunSummary summary;
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        const RunOutcome &outcome = outcomes[i];
        if (outcome.result == RunResult::OverwriteDeclined) {
            ++declined;
            continue;
        }
        if (outcome.result == RunResult::Cancelled)
            continue; // counted below with those never begun
        if (outcome.result == RunResult::Created)
            ++created;
        else
            ++failed;
        if (keptReadings(outcome))
            ++uncorrected;
        if (!isCorrectedCopy(outcome))
            summary.problems << QDir::toNativeSeparators(logs.value(int(i))) + QStringLiteral(": ")
                                    + outcomeText(outcome);
    }
    const int stopped = logs.size() - created - failed - declined;
    QStringList parts{QStringLiteral("Created ") + counted(created, "1 file", "%1 files")};
    if (failed > 0)
        parts << QStringLiteral("%1 failed").arg(failed);
    if (uncorrected > 0)
        parts << QStringLiteral("%1 with uncorrected readings").arg(uncorrected);
    if (declined > 0)
        parts << QStringLiteral("%1 not replaced").arg(declined);
    if (stopped > 0)
        parts << QStringLiteral("%1 stopped").arg(stopped);
    summary.text = parts.join(QStringLiteral("; "));
    summary.success = created == logs.size() && uncorrected == 0;
    return summary;
}
