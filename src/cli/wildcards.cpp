// Wildcards in the batch command's file names where no shell expands them
// (Windows' command prompt).

#include "wildcards.h"

#include <QDir>
#include <QRegularExpression>

namespace quarnel {

namespace {

// Windows' paths that its own programs take as they stand: the long form
// (\\?\C:\...) and devices (\\.\COM1).
bool isLiteralPath(const QString &argument)
{
    return argument.startsWith(QLatin1String("\\\\?\\")) || argument.startsWith(QLatin1String("\\\\.\\"));
}

// The long form's path as Qt opens it: Qt lengthens a long path itself,
// and takes the prefix for a device. A device path stays as it is.
QString withoutLongPathPrefix(const QString &path)
{
    if (path.startsWith(QLatin1String("\\\\?\\UNC\\"), Qt::CaseInsensitive))
        return QLatin1String("\\\\") + path.mid(8);
    if (path.startsWith(QLatin1String("\\\\?\\")))
        return path.mid(4);
    return path;
}

// A name pattern as Windows reads it: `*` for any run of characters, `?` for
// one, in any letter case; every other character, `[` and `]` among them,
// stands for itself.
QRegularExpression namePattern(const QString &pattern)
{
    QString expression;
    QString literal;
    for (const QChar c : pattern) {
        if (c != QLatin1Char('*') && c != QLatin1Char('?')) {
            literal += c;
            continue;
        }
        expression += QRegularExpression::escape(literal) + (c == QLatin1Char('*') ? QLatin1String(".*") : QLatin1String("."));
        literal.clear();
    }
    expression += QRegularExpression::escape(literal);
    return QRegularExpression(QLatin1String("\\A(?:") + expression + QLatin1String(")\\z"),
                              QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
}

QStringList matchingNames(const QDir &dir, const QString &pattern, QDir::Filters kinds)
{
    const QRegularExpression matcher = namePattern(pattern);
    QStringList names;
    for (const QString &name : dir.entryList(kinds, QDir::Name | QDir::IgnoreCase)) {
        if (matcher.match(name).hasMatch())
            names << name;
    }
    return names;
}

} // namespace

bool hasWildcards(const QString &argument)
{
    return !isLiteralPath(argument)
           && (argument.contains(QLatin1Char('*')) || argument.contains(QLatin1Char('?')));
}

QStringList expandWildcards(const QString &argument)
{
    if (isLiteralPath(argument))
        return {withoutLongPathPrefix(argument)};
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
            for (const QString &name : matchingNames(dir, parts.at(i), kinds))
                next << base + name;
        }
        found = next;
    }
    return found;
}

} // namespace quarnel
