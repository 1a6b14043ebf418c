// What the batch command says, and where: report lines on standard output,
// messages on standard error as "quarnel-adjust: ...", and a report that
// cannot be written as an error, as coreutils has it.

#ifndef QUARNEL_REPORT_H
#define QUARNEL_REPORT_H

#include "adjustmentrun.h"

#include <QString>

#include <cstdio>

class QCommandLineParser;

namespace quarnel {

// The exit statuses, as the manual gives them.
enum ExitCode { AllWritten = 0, SomeFailed = 1, UsageError = 2, SomeUncorrected = 3 };

extern const char kProgram[];

// A line for a stream, there at once: a report that a killed batch has not
// written out is lost. Written whole, in one go. False, with the error
// noted, when standard output did not take it.
bool printLine(std::FILE *stream, const QString &text);

// "quarnel-adjust: FILE: what" on standard error.
void sayOfFile(const QString &file, const QString &what);

// Whether writing to standard output failed: the batch stops at it, since a
// copy that nobody is told of is no better than none, and a report lost
// must not end in a status that says all is well.
bool reportFailed();

// As coreutils' close_stdout(): what standard output held back is written
// and closed, and any error on the way is said. False after saying it.
bool closeStandardOutput();

// A usage error, as the tools around it say one; the status to end with.
int usageError(const QString &message, const QString &hint = QString());

// The parser's complaint, as the tools around it say one: one option named,
// and for a name that starts with a dash, how to give it.
int optionError(const QCommandLineParser &parser);

// A path as a report line writes it: native separators, quoted where odd.
QString shownPath(const QString &path);

// What the batch says of a run that made no copy.
QString failureText(const RunOutcome &outcome);

} // namespace quarnel

#endif
