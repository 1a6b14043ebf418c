// Announcements to AT-SPI screen readers (Orca) before the toolkit had an
// event for them.

#include "announcement.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QWidget>

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)

namespace {

// The words of the latest announcement, held below the widget that shows
// them. Orca speaks a notification the moment it says it is showing,
// whatever has the focus, while it ignores changes to a label's text.
class Notice : public QObject
{
    Q_OBJECT // found again among the widget's children by its class

public:
    explicit Notice(QWidget *source) : QObject(source) {}
    QString text;
};

class NoticeAccessible : public QAccessibleObject
{
public:
    explicit NoticeAccessible(Notice *notice) : QAccessibleObject(notice) {}

    QAccessible::Role role() const override { return QAccessible::Notification; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? notice()->text : QString();
    }
    QAccessible::State state() const override { return {}; }
    QAccessibleInterface *parent() const override
    {
        return QAccessible::queryAccessibleInterface(notice()->parent());
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

private:
    Notice *notice() const { return static_cast<Notice *>(object()); }
};

Notice *noticeOf(QWidget *source)
{
    if (auto *notice = source->findChild<Notice *>(QString(), Qt::FindDirectChildrenOnly))
        return notice;
    auto *notice = new Notice(source);
    // The toolkit's registry owns the interface from here and drops it
    // with the notice.
    QAccessible::registerAccessibleInterface(new NoticeAccessible(notice));
    return notice;
}

} // namespace

void prepareAnnouncements(QWidget *source)
{
    noticeOf(source);
}

void announce(QWidget *source, const QString &text)
{
    Notice *notice = noticeOf(source);
    notice->text = text;
    // Screen readers keep the names they have read, and learn of a new one
    // only from this event: without it they would say the last outcome.
    QAccessibleEvent renamed(notice, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&renamed);
    QAccessibleEvent shown(notice, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

#include "announcement_unix.moc"

#endif
