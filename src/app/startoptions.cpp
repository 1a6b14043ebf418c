// The window program's own options.

#include "startoptions.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QLoggingCategory>

QStringList applyStartOptions(const QStringList &arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption noLineMessages(QStringLiteral("no-line-messages"),
                                            QStringLiteral("Send no debug message for each line written."));
    parser.addOption(noLineMessages);
    // An option the window does not know is no reason not to open it.
    parser.parse(arguments);
    // QT_LOGGING_RULES, set by a user, still wins over this.
    if (parser.isSet(noLineMessages))
        QLoggingCategory::setFilterRules(QStringLiteral("quarnel.lines.debug=false"));
    QStringList logs;
    for (const QString &given : parser.positionalArguments())
        logs << QFileInfo(given).absoluteFilePath();
    return logs;
}
