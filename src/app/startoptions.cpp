// The window program's own options.

#include "startoptions.h"

#include <QCommandLineParser>
#include <QLoggingCategory>

const char kNoLineMessagesOption[] = "no-line-messages";

void applyStartOptions(const QStringList &arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption noLineMessages(QLatin1String(kNoLineMessagesOption),
                                            QStringLiteral("Send no debug message for each line written."));
    parser.addOption(noLineMessages);
    // Anything else (a file given by a desktop, say) is not an error here.
    parser.parse(arguments);
    // QT_LOGGING_RULES, set by a user, still wins over this.
    if (parser.isSet(noLineMessages))
        QLoggingCategory::setFilterRules(QStringLiteral("quarnel.lines.debug=false"));
}
