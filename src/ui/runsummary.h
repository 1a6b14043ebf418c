// The words the window says of runs: of one log, and of several together.

#ifndef QUARNEL_RUNSUMMARY_H
#define QUARNEL_RUNSUMMARY_H

#include "adjustmentrun.h"

#include <QStringList>

#include <vector>

// The status of one log's run in the window's words: "Created file …",
// "Created with 4 uncorrected readings: …", "Cannot open file (it is a
// folder)"; empty for a run that ends silently (an overwrite declined, a run
// stopped).
QString outcomeText(const quarnel::RunOutcome &outcome);

// Whether the copy was written with every reading corrected: the window's
// one success, in green.
bool isCorrectedCopy(const quarnel::RunOutcome &outcome);

// How a run over several logs went, for the status line and the list of
// the logs that need a look.
struct RunSummary
{
    QString text;         // "Created 12 files", "Created 11 files; 1 failed", …
    bool success = false; // every copy written, every reading corrected
    QStringList problems; // "log: what happened", for each log that failed or kept readings
};

// `outcomes` are those of the first of `logs`, in order: fewer where the run
// was stopped.
RunSummary summarize(const QStringList &logs, const std::vector<quarnel::RunOutcome> &outcomes);

#endif
