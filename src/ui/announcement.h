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

#endif
