// quarnel-adjust: writes the adjusted copy of each log named on the command
// line, the very bytes the window writes, without asking anything.

#include "adjustmentrun.h"
#include "batch.h"
#include "wildcards.h"
#include "textencoding.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSet>
#include <QThread>
#include <QVector>

#include <cstdio>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

enum ExitCode { AllWritten = 0, SomeFailed = 1, UsageError = 2 };

// Answers a run's questions from the command line's options.
class OptionAnswers : public quarnel::AdjustmentQuestions
{
public:
    OptionAnswers(bool force, bool skipHeaderCheck)
        : m_force(force), m_skipHeaderCheck(skipHeaderCheck)
    {
    }
    bool replaceExistingCopy(const QString &) override { return m_force; }
    bool adjustUnrecognisedFile(const QString &) override { return m_skipHeaderCheck; }

private:
    bool m_force;
    bool m_skipHeaderCheck;
};

void printLine(std::FILE *stream, const QString &text)
{
    std::fputs(qPrintable(text + QLatin1Char('\n')), stream);
}

QString failureText(const quarnel::RunOutcome &outcome)
{
    switch (outcome.result) {
    case quarnel::RunResult::OverwriteDeclined:
        return QStringLiteral("%1 already exists; --force replaces it")
            .arg(QDir::toNativeSeparators(outcome.outputPath));
    case quarnel::RunResult::AbortedAtHeader:
        return QStringLiteral("the second line does not contain \"Conditions log\", so this "
                              "may not be a condition log; --skip-header-check adjusts it anyway");
    default:
        if (outcome.reason.isEmpty())
            return quarnel::statusText(outcome);
        return quarnel::statusText(outcome) + QLatin1String(" (") + outcome.reason + QLatin1Char(')');
    }
}

// A name with bytes that the system's encoding cannot read reaches us with
// replacement characters in their place, and no file has that name.
bool nameLostInDecoding(const QString &file)
{
    return file.contains(QChar(QChar::ReplacementCharacter)) && !QFileInfo::exists(file);
}

// What the batch says of one file: a line for standard output or for
// standard error.
struct Report
{
    bool written = false;
    QString line;
};

Report adjustOne(const QString &file, quarnel::AdjustmentQuestions &answers)
{
    const QString shown = QDir::toNativeSeparators(file);
    if (nameLostInDecoding(file)) {
        return {false, shown + QStringLiteral(": Cannot open file (the name holds bytes that "
                                             "are not valid %1, the system's encoding, so it "
                                             "cannot be opened by name; rename the file)")
                                  .arg(quarnel::TextEncoding::system().name())};
    }
    const quarnel::RunOutcome outcome = quarnel::adjustLog(file, answers);
    if (outcome.result == quarnel::RunResult::Created)
        return {true, quarnel::statusText(outcome)};
    return {false, shown + QLatin1String(": ") + failureText(outcome)};
}

} // namespace

int main(int argc, char *argv[])
{
#ifdef __GLIBC__
    // Each run takes and gives back a few MiB of buffers; the C library
    // would hand them back to the system after every run and have them
    // zeroed again for the next, which costs a small log more than its
    // adjustment. Keep them for the next run: the most a run holds is what
    // the process holds. A line held whole (up to 64 MiB) still gets memory
    // of its own, given back as soon as it is written.
    mallopt(M_TRIM_THRESHOLD, 16 << 20);
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
#endif
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quarnel-adjust"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUARNEL_VERSION));
    QLoggingCategory::setFilterRules(QStringLiteral("quarnel.lines.debug=false"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Writes a corrected copy of each Halcyra condition log (quarnel.txt) beside it,\n"
        "with \"_adjusted\" inserted before the extension and every temperature reading\n"
        "replaced by its corrected value."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption forceOption(
        {QStringLiteral("f"), QStringLiteral("force")},
        QStringLiteral("Replace adjusted copies that already exist."));
    const QCommandLineOption skipHeaderOption(
        QStringLiteral("skip-header-check"),
        QStringLiteral("Adjust files whose second line lacks \"Conditions log\"."));
    const QCommandLineOption jobsOption(
        {QStringLiteral("j"), QStringLiteral("jobs")},
        QStringLiteral("Adjust up to N files at once (default: one per processor core; 1: one "
                       "after another). Output comes in the order of the files all the same, and a "
                       "file and its own copy, or a file given twice, are never adjusted at once."),
        QStringLiteral("N"));
    parser.addOption(forceOption);
    parser.addOption(skipHeaderOption);
    parser.addOption(jobsOption);
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("A condition log to adjust."),
                                 QStringLiteral("FILE..."));

    if (!parser.parse(QCoreApplication::arguments())) {
        printLine(stderr, parser.errorText());
        return UsageError;
    }
    // Printed here rather than by showHelp() and showVersion(), which on
    // Windows may put the text in a message box instead of the console.
    if (parser.isSet(helpOption)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return AllWritten;
    }
    if (parser.isSet(versionOption)) {
        printLine(stdout, QCoreApplication::applicationName() + QLatin1Char(' ')
                              + QCoreApplication::applicationVersion());
        return AllWritten;
    }
    QStringList files = parser.positionalArguments();
    if (files.isEmpty()) {
        printLine(stderr, QStringLiteral("No file given; see --help."));
        return UsageError;
    }
    int jobs = QThread::idealThreadCount();
    if (parser.isSet(jobsOption)) {
        bool ok = false;
        jobs = parser.value(jobsOption).toInt(&ok);
        if (!ok || jobs < 1) {
            printLine(stderr, QStringLiteral("--jobs wants a whole number of 1 or more, not \"%1\"")
                                  .arg(parser.value(jobsOption)));
            return UsageError;
        }
    }

    // Windows' shell hands patterns over as they are: its programs expand
    // them. A pattern that matches nothing stays, to be reported.
    QSet<int> unmatched;
#ifdef Q_OS_WIN
    QStringList expanded;
    for (const QString &argument : files) {
        const QStringList matches = quarnel::expandWildcards(argument);
        if (matches.isEmpty())
            unmatched.insert(expanded.size());
        expanded << (matches.isEmpty() ? QStringList(argument) : matches);
    }
    files = expanded;
#endif

    // The answers are the same for every file and only read: one for all.
    OptionAnswers answers(parser.isSet(forceOption), parser.isSet(skipHeaderOption));
    // One after another, nothing needs keeping apart.
    QVector<QVector<quarnel::FileKey>> touched;
    if (jobs > 1) {
        touched.reserve(files.size());
        quarnel::TouchedPaths paths;
        for (const QString &file : files)
            touched.append(paths.of(file));
    }
    QVector<Report> reports(files.size());
    int exitCode = AllWritten;
    quarnel::runInOrder(
        files.size(), jobs, touched,
        [&](int i) {
            reports[i] = unmatched.contains(i)
                             ? Report{false, QDir::toNativeSeparators(files.at(i)) + QLatin1String(": no file matches")}
                             : adjustOne(files.at(i), answers);
        },
        [&](int i) {
            printLine(reports.at(i).written ? stdout : stderr, reports.at(i).line);
            if (!reports.at(i).written)
                exitCode = SomeFailed;
            reports[i] = Report(); // printed: its memory is not needed
        });
    return exitCode;
}
