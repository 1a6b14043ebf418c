// Words said to screen readers at once, wherever the user's focus is.

#ifndef QUARNEL_ANNOUNCEMENT_H
#define QUARNEL_ANNOUNCEMENT_H

class QString;
class QWidget;

// Has screen readers say `text` now, whatever has the keyboard focus: for a
// run's outcome, which arrives while the user may be anywhere in the window.
// `source` is the widget that shows the text. Each platform's screen readers
// listen for something else, so each platform has its own way here.
void announce(QWidget *source, const QString &text);

// Readies `source` for announcements, before any window comes and goes:
// where a platform says them through an object of its own, the object is
// made now. Made later, it could take over the accessible id of a closed
// message box, which screen readers still know as that box.
void prepareAnnouncements(QWidget *source);

#endif
