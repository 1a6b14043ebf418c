// What the batch command says, and where: report lines, messages about
// files, usage errors, and the error of a report that cannot be written.

#include "report.h"

#include "quoting.h"
#include "textout.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <atomic>
#include <cerrno>

namespace quarnel {

namespace {

// The first error in writing the report, as errno gives it; 0 while none.
std::atomic<int> reportError{0};

// The argument in which the short option `option`, unknown, was found
// ("-x.txt", most likely a file's name), or nothing.
QString argumentWithShortOption(const QStringList &arguments, const QString &option)
{
    // Skips the program's own name and stops at "--". For option "x" and arguments "quarnel-adjust
    // -x.txt", "-x.txt" starts with one dash and its tail "x.txt" holds "x", so it is returned.
    for (const QString &argument : arguments.mid(1)) {
        // After "--" every argument is a file name, so none can hold the unknown option.
        if (argument == QLatin1String("--"))
            break;
        // A lone "-" (standard input) fails the size test, and a "--name" is a long option, not a
        // cluster of letters.
        if (argument.size() > 1 && argument.startsWith(QLatin1Char('-')) && !argument.startsWith(QLatin1String("--"))
            && argument.mid(1).contains(option))
            return argument;
    }
    return QString();
}

} // namespace

const char kProgram[] = "quarnel-adjust";

bool reportFailed()
{
    return reportError.load() != 0;
}

void sayOfFile(const QString &file, const QString &what)
{
    printLine(stderr, QLatin1String(kProgram) + QLatin1String(": ") + shownPath(file) + QLatin1String(": ") + what);
}


bool printLine(std::FILE *stream, const QString &text)
{
    const bool written = writeText(stream, text + QLatin1Char('\n'));
    // Only standard output's failures are noted; one on standard error has nowhere left to be
    // said.
    if (!written && stream == stdout) {
        int expected = 0;
        // Stores only while the value is still 0, so the first error stays even when several
        // threads fail. A zero errno becomes EIO, because 0 means no error.
        reportError.compare_exchange_strong(expected, errno != 0 ? errno : EIO);
    }
    return written;
}

bool closeStandardOutput()
{
    // Cleared so that what is stored comes from ferror() or fclose(), not from an earlier call.
    errno = 0;
    // An error already noted by printLine() is kept over this one.
    if ((std::ferror(stdout) || std::fclose(stdout) != 0) && reportError.load() == 0)
        reportError.store(errno != 0 ? errno : EIO);
    const int error = reportError.load();
    if (error == 0)
        return true;
    printLine(stderr, QLatin1String(kProgram) + QLatin1String(": write error: ") + qt_error_string(error));
    return false;
}

int usageError(const QString &message, const QString &hint)
{
    printLine(stderr, QLatin1String(kProgram) + QLatin1String(": ") + message);
    // The hint goes between the message and the "Try" line, and only when one is given.
    if (!hint.isEmpty())
        printLine(stderr, hint);
    printLine(stderr, QStringLiteral("Try '%1 --help' for more information.").arg(QLatin1String(kProgram)));
    return UsageError;
}

int optionError(const QCommandLineParser &parser)
{
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        // Only the first unknown option is named, however many there were.
        const QString name = unknown.first();
        // Only a one-letter name can come from an argument such as "-x.txt"; for a longer one no
        // argument is searched, so no hint is given.
        const QString argument =
            name.size() == 1 ? argumentWithShortOption(QCoreApplication::arguments(), name) : QString();
        return usageError(QStringLiteral("unknown option '%1'").arg(quotedName(name)),
                          argument.isEmpty()
                              ? QString()
                              : QStringLiteral("To adjust a file whose name starts with '-', put -- before it: "
                                               "%1 -- %2")
                                    .arg(QLatin1String(kProgram), quotedName(argument)));
    }
    // "Missing value after '-j'." as the tools around it say it.
    QString message = parser.errorText();
    // The check keeps message[0] from being taken on an empty text. For example, "Missing value
    // after '-j'." becomes "missing value after '-j'".
    if (!message.isEmpty())
        message[0] = message.at(0).toLower();
    if (message.endsWith(QLatin1Char('.')))
        message.chop(1);
    return usageError(message);
}

QString shownPath(const QString &path)
{
    // Separators are made native before quoting, so on Windows "a/b.txt" is shown as "a\b.txt".
    return quotedName(QDir::toNativeSeparators(path));
}

QString failureText(const RunOutcome &outcome)
{
    switch (outcome.result) {
    case RunResult::OverwriteDeclined:
        return QStringLiteral("%1 already exists; --force replaces it").arg(shownPath(outcome.outputPath));
    case RunResult::CopyAppeared:
        return QStringLiteral("%1 appeared while the copy was made; it was left as it is")
            .arg(shownPath(outcome.outputPath));
    case RunResult::AbortedAtHeader:
        return QStringLiteral("the second line does not contain \"Conditions log\", so this "
                              "may not be a condition log; --skip-header-check adjusts it anyway");
    case RunResult::AdjustedCopyDeclined:
        return QStringLiteral("looks like an adjusted copy; skipped (--adjust-copies adjusts it)");
    case RunResult::Cancelled:
        return QStringLiteral("stopped before its copy was made");
    case RunResult::OutOfMemory:
        return QStringLiteral("out of memory");
    case RunResult::ReadFailed:
    case RunResult::WriteFailed:
        return statusText(outcome); // says its cause already
    default:
        // Any other result is its status text, followed by the reason in parentheses when there is
        // one.
        if (outcome.reason.isEmpty())
            return statusText(outcome);
        return statusText(outcome) + QLatin1String(" (") + outcome.reason + QLatin1Char(')');
    }
}

} // namespace quarnel
