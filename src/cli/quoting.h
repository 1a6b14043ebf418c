// Quotes a file name for the batch command's report and messages, as
// coreutils does, so that one file is always one line.

#ifndef QUARNEL_QUOTING_H
#define QUARNEL_QUOTING_H

#include <QString>

namespace quarnel {

// A file name as the batch command writes it in a report line or a
// message: as it is, unless it holds control characters (a line feed, a
// tab, an escape), which are written as a shell reads them back, the way
// coreutils quotes such names: 'a'$'\n''b.txt'. One file is one line.
QString quotedName(const QString &name);

} // namespace quarnel

#endif
