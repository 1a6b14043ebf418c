// Quotes a file name for the batch command's report and messages, as
// coreutils does, so that one file is always one line.

#include "quoting.h"

namespace quarnel {

namespace {

bool isControl(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control;
}

// One control character as $'...' spells it.
QString escaped(QChar c)
{
    switch (c.unicode()) {
    case '\a': return QStringLiteral("\\a");
    case '\b': return QStringLiteral("\\b");
    case '\t': return QStringLiteral("\\t");
    case '\n': return QStringLiteral("\\n");
    case '\v': return QStringLiteral("\\v");
    case '\f': return QStringLiteral("\\f");
    case '\r': return QStringLiteral("\\r");
    default:
        break;
    }
    if (c.unicode() < 0x100)
        return QStringLiteral("\\%1").arg(int(c.unicode()), 3, 8, QLatin1Char('0'));
    return QStringLiteral("\\u%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0'));
}

} // namespace

QString quotedName(const QString &name)
{
    bool hasControl = false;
    for (const QChar c : name)
        hasControl = hasControl || isControl(c);
    if (!hasControl)
        return name;
    // Runs of ordinary characters in single quotes (a quote among them
    // closed, escaped and opened again), control characters in $'...'.
    QString quoted;
    bool inQuotes = false;
    for (const QChar c : name) {
        if (isControl(c)) {
            if (inQuotes)
                quoted += QLatin1Char('\'');
            inQuotes = false;
            quoted += QLatin1String("$'") + escaped(c) + QLatin1Char('\'');
            continue;
        }
        if (!inQuotes)
            quoted += QLatin1Char('\'');
        inQuotes = true;
        quoted += c == QLatin1Char('\'') ? QStringLiteral("'\\''") : QString(c);
    }
    if (inQuotes)
        quoted += QLatin1Char('\'');
    return quoted;
}

} // namespace quarnel
