// What a screen reader would be told: the toolkit's accessibility events,
// recorded instead of handed to the platform's bridge.

#ifndef QUARNEL_SCREENREADERPROBE_H
#define QUARNEL_SCREENREADERPROBE_H

#include <QAccessible>
#include <QHash>
#include <QStringList>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

namespace screenreader {

inline QStringList &announced()
{
    static QStringList texts;
    return texts;
}

// The names a screen reader has read, by object: kept between events as an
// AT-SPI reader keeps them.
inline QHash<QObject *, QString> &knownNames()
{
    static QHash<QObject *, QString> names;
    return names;
}

// Forgets what was said and read, as for a screen reader started afresh:
// between windows, whose objects may come again at the same addresses.
inline void reset()
{
    announced().clear();
    knownNames().clear();
}

// The words an event has screen readers say at once, whatever has the
// focus; a null string for any other event. Each platform's bridge speaks
// through another event.
inline QString announcementIn(QAccessibleEvent *event)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    if (event->type() == QAccessible::Announcement)
        return static_cast<QAccessibleAnnouncementEvent *>(event)->message();
#elif defined(Q_OS_WIN)
    // UI Automation: a notification event, raised for a value given as text;
    // the file dialog's fields raise it too, so only the status line's count.
    if (event->type() == QAccessible::ValueChanged && event->object()
        && event->object()->inherits("StatusLabel")) {
        const QVariant value = static_cast<QAccessibleValueChangeEvent *>(event)->value();
        if (value.userType() == QMetaType::QString)
            return value.toString();
    }
#else
    // AT-SPI: a notification that shows itself, said by the name a screen
    // reader knows it by: the one it read when it first met it, or the one
    // its last change of name gave.
    QHash<QObject *, QString> &known = knownNames();
    QAccessibleInterface *source = event->accessibleInterface();
    if (!source || source->role() != QAccessible::Notification)
        return QString();
    if (event->type() == QAccessible::NameChanged || !known.contains(event->object()))
        known.insert(event->object(), source->text(QAccessible::Name));
    if (event->type() == QAccessible::ObjectShow)
        return known.value(event->object());
#endif
    return QString();
}

inline void record(QAccessibleEvent *event)
{
    const QString text = announcementIn(event);
    if (!text.isNull())
        announced() << text;
}

// Turns accessibility on, as a screen reader starting would, with every
// event recorded.
inline void listen()
{
    QAccessible::installUpdateHandler(record);
    QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
}

} // namespace screenreader

#endif
