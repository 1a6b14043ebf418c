// The batch command's file names on Windows: UTF-16, whole, with wildcards
// left to the program.

#include "commandline.h"

#include "wildcards.h"

namespace quarnel {

GivenNames::GivenNames(int, char *[])
{
}

bool GivenNames::keptWhole(const QString &) const
{
    return true;
}

QStringList expandedFiles(const QStringList &files, QSet<int> *unmatched)
{
    QStringList expanded;
    for (const QString &argument : files) {
        const QStringList matches = expandWildcards(argument);
        if (matches.isEmpty())
            unmatched->insert(int(expanded.size()));
        expanded << (matches.isEmpty() ? QStringList(argument) : matches);
    }
    return expanded;
}

bool asksForHelpNatively(const QStringList &positional)
{
    return positional.contains(QStringLiteral("/?"));
}

void keepMemoryBetweenRuns()
{
}

} // namespace quarnel
