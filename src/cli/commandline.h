// The batch command's file names as the system hands them over: whether a
// name came whole, Windows' wildcards, and the C library's memory.

#ifndef QUARNEL_COMMANDLINE_H
#define QUARNEL_COMMANDLINE_H

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

namespace quarnel {

// Whether a file name reached us as the very bytes it was given in: a name
// with bytes that the system's encoding cannot read comes with replacement
// characters in their place, which may well be another file's name.
// Windows hands names over in UTF-16, whole.
class GivenNames
{
public:
    GivenNames(int argc, char *argv[]);
    bool keptWhole(const QString &file) const;

private:
    QSet<QByteArray> m_bytes;
};

// The files that the arguments `files` name. Windows' shell hands patterns
// over as they are, and its programs expand them; a pattern that matches
// nothing stays, its index in the result noted in `unmatched`. Elsewhere
// the shell has expanded them.
QStringList expandedFiles(const QStringList &files, QSet<int> *unmatched);

// Whether the arguments ask for help in the platform's own way beside
// --help and -?: "/?" on Windows. Elsewhere "/?" names a file.
bool asksForHelpNatively(const QStringList &positional);

// Tunes the C library for a run after run in one process, where it can be.
void keepMemoryBetweenRuns();

} // namespace quarnel

#endif
