// Wildcards in the batch command's file names where no shell expands them
// (Windows' command prompt).

#include "wildcards.h"

#include <QDir>

namespace quarnel {

bool hasWildcards(const QString &argument)
{
    return argument.contains(QLatin1Char('*')) || argument.contains(QLatin1Char('?'));
}

QStringList expandWildcards(const QString &argument)
{
    if (!hasWildcards(argument))
        return {argument};
    // The part before the first pattern is where the search starts; each
    // part after it is matched in the folders found so far.
    const QStringList parts = QString(argument).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
    int first = 0;
    while (!hasWildcards(parts.at(first)))
        ++first;
    QStringList found = {parts.mid(0, first).join(QLatin1Char('/'))};
    for (int i = first; i < parts.size(); ++i) {
        const bool last = i == parts.size() - 1;
        QStringList next;
        for (const QString &folder : found) {
            const QString base = folder.isEmpty() && first == 0 ? QString() : folder + QLatin1Char('/');
            if (!hasWildcards(parts.at(i))) {
                const QString path = base + parts.at(i);
                if (last ? QFileInfo(path).isFile() : QFileInfo(path).isDir())
                    next << path;
                continue;
            }
            const QDir dir(base.isEmpty() ? QStringLiteral(".") : base);
            const QDir::Filters kinds = (last ? QDir::Files : QDir::Dirs | QDir::NoDotAndDotDot) | QDir::Hidden;
            for (const QString &name : dir.entryList({parts.at(i)}, kinds, QDir::Name | QDir::IgnoreCase))
                next << base + name;
        }
        found = next;
    }
    return found;
}

} // namespace quarnel
