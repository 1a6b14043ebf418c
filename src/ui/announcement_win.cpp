// Announcements to UI Automation screen readers (Narrator, NVDA) before the
// toolkit had an event for them.

#include "announcement.h"

#include <QAccessible>
#include <QWidget>

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)

void announce(QWidget *source, const QString &text)
{
    // The toolkit's UI Automation bridge raises a notification event, which
    // Narrator and NVDA speak whatever has the focus, for a change of value
    // that comes as text.
    QAccessibleValueChangeEvent event(source, text);
    QAccessible::updateAccessibility(&event);
}

void prepareAnnouncements(QWidget *)
{
}

#endif
