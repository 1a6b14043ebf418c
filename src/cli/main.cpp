// quarnel-adjust: writes the adjusted copy of each log named on the command
// line, the very bytes the window writes, without asking anything. Here the
// command line is read; the batch itself is a BatchRun.

#include "batchrun.h"
#include "commandline.h"
#include "jobcount.h"
#include "report.h"
#include "textout.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLoggingCategory>

#include <cstdio>

using namespace quarnel;

namespace {

// The options the batch command takes, with their help.
struct Options
{
    QCommandLineOption help;
    QCommandLineOption version;
    QCommandLineOption force{{QStringLiteral("f"), QStringLiteral("force")},
                             QStringLiteral("Replace adjusted copies that already exist.")};
    QCommandLineOption skipHeader{QStringLiteral("skip-header-check"),
                                  QStringLiteral("Adjust files whose second line lacks \"Conditions log\".")};
    QCommandLineOption adjustCopies{
        QStringLiteral("adjust-copies"),
        QStringLiteral("Adjust files named as adjusted copies (NAME_adjusted.txt) too, whose temperatures are "
                       "then corrected a second time; without it they are skipped.")};
    QCommandLineOption jobs{
        {QStringLiteral("j"), QStringLiteral("jobs")},
        QStringLiteral("Adjust up to N files at once (default: enough to overlap the waits for the disk; "
                       "1: one after another). Output comes in the order of the files all the same, and "
                       "a file and its own copy, or a file given twice, are never adjusted at once."),
        QStringLiteral("N")};

    explicit Options(QCommandLineParser &parser)
        : help(parser.addHelpOption()), version(parser.addVersionOption())
    {
        parser.setApplicationDescription(QStringLiteral(
            "Writes a corrected copy of each Halcyra condition log (quarnel.txt) beside it,\n"
            "with \"_adjusted\" inserted before the extension and every temperature reading\n"
            "replaced by its corrected value. With FILE -, reads standard input and writes\n"
            "the copy to standard output. On Windows, reports show on a console as they\n"
            "are and go to a file or a pipe in UTF-8."));
        parser.addOption(force);
        parser.addOption(skipHeader);
        parser.addOption(adjustCopies);
        parser.addOption(jobs);
        parser.addPositionalArgument(QStringLiteral("FILE"),
                                     QStringLiteral("A condition log to adjust; - for standard input."),
                                     QStringLiteral("FILE..."));
    }
};

// Prints `text` as --help and --version do; the status to end with.
int printAndEnd(const QString &text)
{
    // Printed here rather than by showHelp() and showVersion(), which on
    // Windows may put the text in a message box instead of the console.
    const bool written = writeText(stdout, text);
    return closeStandardOutput() && written ? AllWritten : SomeFailed;
}

// The batch the parsed command line asks for, or the status of a usage
// error, said already.
int readBatch(const QCommandLineParser &parser, const Options &options, BatchOptions *batch)
{
    batch->files = parser.positionalArguments();
    if (batch->files.isEmpty())
        return usageError(QStringLiteral("missing file operand"));
    int jobs = defaultJobCount();
    if (parser.isSet(options.jobs)) {
        bool ok = false;
        jobs = parser.value(options.jobs).toInt(&ok);
        if (!ok || jobs < 1)
            return usageError(QStringLiteral("invalid number of jobs: '%1'").arg(parser.value(options.jobs)));
    }
    batch->files = expandedFiles(batch->files, &batch->unmatched);
    // As many at once as the open files allow, whatever was asked.
    batch->jobs = jobsWithinFileLimit(jobs);
    batch->force = parser.isSet(options.force);
    batch->skipHeaderCheck = parser.isSet(options.skipHeader);
    batch->adjustCopies = parser.isSet(options.adjustCopies);
    return AllWritten;
}

} // namespace

int main(int argc, char *argv[])
{
    // Buffered, and flushed a line at a time by printLine(): unbuffered, the
    // C library may write a line a character at a time, each a call to the
    // system (so Windows' C library does).
    std::setvbuf(stdout, nullptr, _IOFBF, BUFSIZ);
    std::setvbuf(stderr, nullptr, _IOFBF, BUFSIZ);
    keepMemoryBetweenRuns();
    const GivenNames given(argc, argv);
    // The toolkit's own event loop, not GLib's, which the batch has no use
    // for and which aborts the program where memory runs out.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QLatin1String(kProgram));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUARNEL_VERSION));
    QLoggingCategory::setFilterRules(QStringLiteral("quarnel.lines.debug=false"));

    QCommandLineParser parser;
    const Options options(parser);
    if (!parser.parse(QCoreApplication::arguments()))
        return optionError(parser);
    if (parser.isSet(options.help) || asksForHelpNatively(parser.positionalArguments()))
        return printAndEnd(parser.helpText());
    if (parser.isSet(options.version))
        return printAndEnd(QCoreApplication::applicationName() + QLatin1Char(' ')
                           + QCoreApplication::applicationVersion() + QLatin1Char('\n'));
    BatchOptions batch;
    const int status = readBatch(parser, options, &batch);
    if (status != AllWritten)
        return status;
    return BatchRun(batch, given).run();
}
