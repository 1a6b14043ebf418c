// Announcements through the toolkit's own event, where it has one.

#include "announcement.h"

#include <QAccessible>
#include <QWidget>

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)

void announce(QWidget *source, const QString &text)
{
    // Said on every platform as each one's screen readers expect it: an
    // AT-SPI announcement, a UI Automation notification.
    QAccessibleAnnouncementEvent event(source, text);
    event.setPoliteness(QAccessible::AnnouncementPoliteness::Assertive);
    QAccessible::updateAccessibility(&event);
}

void prepareAnnouncements(QWidget *)
{
}

#endif
