// quarnel-adjust: writes the adjusted copy of each log named on the command
// line, the very bytes the window writes, without asking anything.

#include "adjustmentrun.h"
#include "textencoding.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLoggingCategory>

#include <cstdio>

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
        return QStringLiteral("%1 already exists; --force replaces it").arg(outcome.outputPath);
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

} // namespace

int main(int argc, char *argv[])
{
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
    parser.addOption(forceOption);
    parser.addOption(skipHeaderOption);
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
    const QStringList files = parser.positionalArguments();
    if (files.isEmpty()) {
        printLine(stderr, QStringLiteral("No file given; see --help."));
        return UsageError;
    }

    OptionAnswers answers(parser.isSet(forceOption), parser.isSet(skipHeaderOption));
    int exitCode = AllWritten;
    for (const QString &file : files) {
        if (nameLostInDecoding(file)) {
            printLine(stderr, file + QStringLiteral(": Cannot open file (the name holds bytes that "
                                                    "are not valid %1, the system's encoding, so it "
                                                    "cannot be opened by name; rename the file)")
                                         .arg(quarnel::TextEncoding::system().name()));
            exitCode = SomeFailed;
            continue;
        }
        const quarnel::RunOutcome outcome = quarnel::adjustLog(file, answers);
        if (outcome.result == quarnel::RunResult::Created) {
            printLine(stdout, quarnel::statusText(outcome));
        } else {
            printLine(stderr, file + QLatin1String(": ") + failureText(outcome));
            exitCode = SomeFailed;
        }
    }
    return exitCode;
}
