// Wildcards in the batch command's file names where no shell expands them
// (Windows' command prompt).

#ifndef QUARNEL_WILDCARDS_H
#define QUARNEL_WILDCARDS_H

#include <QString>
#include <QStringList>

namespace quarnel {

// The files a command-line argument names, as Windows console programs
// read it, whose shell leaves patterns to them: `*` and `?` in any part of
// the path match names in that folder (D:\logs\*\quarnel.txt takes every
// folder's log), the matches sorted by name, and only files at the end. An
// argument without them is itself. Empty when a pattern matches no file.
// Backslashes separate folders as slashes do. Every other character is a
// letter, `[` and `]` too; a long path (\\?\...) or a device path
// (\\.\...) is never a pattern, and a long path comes back without its
// prefix, as Qt opens it.
QStringList expandWildcards(const QString &argument);

// Whether the argument holds a pattern at all.
bool hasWildcards(const QString &argument);

} // namespace quarnel

#endif
