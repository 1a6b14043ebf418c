// The window program's own options.

#ifndef QUARNEL_STARTOPTIONS_H
#define QUARNEL_STARTOPTIONS_H

#include <QStringList>

// Applies the options among `arguments` (the program's, once the
// application object has taken the toolkit's own), and returns the logs
// given after them, as absolute paths in their order: a desktop's "Open
// with", a drop on the program's icon, Explorer's "Send to".
//
// --no-line-messages, with which the desktop entry and the Start-menu
// shortcut start the window, sends no debug message for each line written:
// started so, nobody reads those messages, and the session log or journal
// they would fill costs a run most of its time. Started from a terminal
// without it, they come as ever, one for each line.
QStringList applyStartOptions(const QStringList &arguments);

#endif
