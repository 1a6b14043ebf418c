// The box that lists, after a run over several logs, each log that needs a
// look.

#ifndef QUARNEL_PROBLEMBOX_H
#define QUARNEL_PROBLEMBOX_H

#include <QStringList>

class QWidget;

// Shows, without waiting, a box over `parent` that lists `problems` ("log:
// what happened") in a list that scrolls, and that a screen reader reads out
// as it opens and item by item.
void showProblems(QWidget *parent, const QStringList &problems);

#endif
