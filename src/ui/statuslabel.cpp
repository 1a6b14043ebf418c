// The status line: a label that keeps its words when its text is too long
// for the window, is known to screen readers as the window's status bar,
// and can be selected and copied from the keyboard.

#include "statuslabel.h"

#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QToolTip>

namespace {

// The smallest font a status shrinks to, as a share of the label's own.
constexpr qreal kSmallestFontShare = 0.66;
constexpr qreal kFontStep = 0.04;

// The room a text takes: its advance, or its ink where that reaches further.
int widthOf(const QFontMetrics &metrics, const QString &text)
{
#if QT_VERSION >= QT_VERSION_CHECK(5, 11, 0)
    const int advance = metrics.horizontalAdvance(text);
#else
    const int advance = metrics.width(text);
#endif
    return qMax(advance, metrics.boundingRect(text).width());
}

const QChar kEllipsis(0x2026);

// `path` shortened to `room`: its folders lose their middle while the file's
// name fits whole; else, if `keepName` is false, the whole path loses its
// middle. Empty where it cannot be done.
QString shortenedPath(const QFontMetrics &metrics, const QString &path, int room, bool keepName)
{
    const int separator = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const QString name = path.mid(separator);
    const int folderRoom = room - widthOf(metrics, name);
    if (separator > 0 && folderRoom > 0) {
        // Worth it only where the path's beginning stays in view.
        const QString folders = metrics.elidedText(path.left(separator), Qt::ElideMiddle, folderRoom);
        if (!folders.isEmpty() && folders.at(0) == path.at(0))
            return folders + name;
    }
    if (keepName || room < widthOf(metrics, kEllipsis))
        return QString();
    return metrics.elidedText(path, Qt::ElideMiddle, room);
}

// `text` as it fits in `width`: whole, or with `path` (where the text holds
// it) shortened; empty where even the other words do not fit.
QString fitted(const QFontMetrics &metrics, const QString &text, const QString &path, int width, bool keepName)
{
    if (widthOf(metrics, text) <= width)
        return text;
    const int at = path.isEmpty() ? -1 : text.indexOf(path);
    if (at < 0)
        return QString();
    QString words = text;
    words.remove(at, path.size());
    // The pieces' widths need not add up exactly (kerning), so the room is
    // narrowed until the whole fits.
    for (int room = width - widthOf(metrics, words); room > 0; room -= 2) {
        const QString shortPath = shortenedPath(metrics, path, room, keepName);
        if (shortPath.isEmpty())
            return QString();
        QString shown = text;
        shown.replace(at, path.size(), shortPath);
        if (widthOf(metrics, shown) <= width)
            return shown;
    }
    return QString();
}

QFont scaled(QFont font, qreal share)
{
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * share);
    else
        font.setPixelSize(qMax(1, qRound(font.pixelSize() * share)));
    return font;
}

// Known to screen readers as the window's status bar, which they read out
// on request (Orca: Insert+Enter on the keypad twice; NVDA: Insert+End),
// by its whole text.
class StatusLabelAccessible : public QAccessibleWidget
{
public:
    explicit StatusLabelAccessible(StatusLabel *label) : QAccessibleWidget(label, QAccessible::StatusBar) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<StatusLabel *>(widget())->text();
        return QAccessibleWidget::text(t);
    }

    // Its children are the objects below it that screen readers know of
    // (what says its outcomes), so that they stand in the tree where a
    // screen reader looks for them.
    int childCount() const override { return int(children().size()); }
    QAccessibleInterface *child(int index) const override
    {
        const QList<QAccessibleInterface *> all = children();
        return index >= 0 && index < all.size() ? all.at(index) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return int(children().indexOf(const_cast<QAccessibleInterface *>(child)));
    }

private:
    QList<QAccessibleInterface *> children() const
    {
        QList<QAccessibleInterface *> all;
        for (QObject *object : widget()->children()) {
            if (QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(object))
                all << accessible;
        }
        return all;
    }
};

QAccessibleInterface *statusLabelAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("StatusLabel"))
        return new StatusLabelAccessible(static_cast<StatusLabel *>(object));
    return nullptr;
}

} // namespace

StatusLabel::StatusLabel(QWidget *parent) : QLabel(parent)
{
    QAccessible::installFactory(statusLabelAccessible);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFocusPolicy(Qt::NoFocus); // nothing to select yet
}

void StatusLabel::setStatus(const QString &text, const QString &path, bool selectable)
{
    m_path = path;
    setText(text);
    setFocusPolicy(selectable && !text.isEmpty() ? Qt::StrongFocus : Qt::NoFocus);
}

bool StatusLabel::isElided() const
{
    return shownText() != text();
}

QString StatusLabel::shownText() const
{
    return fit().text;
}

QFont StatusLabel::shownFont() const
{
    return fit().font;
}

// The largest font, down to a share of the label's own, at which the words
// fit with the file's name whole, else with the path shortened as it must
// be; where none does, the whole is shortened in its middle as a last
// resort.
StatusLabel::Fit StatusLabel::fit() const
{
    const int width = contentsRect().width();
    if (text().isEmpty())
        return {text(), font()};
    for (const bool keepName : {true, false}) {
        for (qreal share = 1.0; share >= kSmallestFontShare; share -= kFontStep) {
            const QFont candidate = share < 1.0 ? scaled(font(), share) : font();
            const QString shown = fitted(QFontMetrics(candidate), text(), m_path, width, keepName);
            if (!shown.isEmpty())
                return {shown, candidate};
        }
    }
    return {fontMetrics().elidedText(text(), Qt::ElideMiddle, width), font()};
}

bool StatusLabel::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip && !toolTip().isEmpty()) {
        // Shown for the label's parent, which has no style sheet: the tip
        // takes the platform's tool-tip colours, not the status colours.
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), toolTip(), parentWidget(), geometry());
        return true;
    }
    return QLabel::event(event);
}

void StatusLabel::paintEvent(QPaintEvent *event)
{
    const Fit shown = fit();
    updateToolTip(shown.text != text());
    if (shown.text == text() && shown.font == font()) {
        QLabel::paintEvent(event);
    } else {
        // As QLabel draws plain text, in the colour its style sheet gives.
        QPainter painter(this);
        painter.setFont(shown.font);
        style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(), shown.text,
                              foregroundRole());
    }
    QPainter painter(this);
    drawFocusFrame(painter);
}

// A label draws no focus frame of its own; the style decides whether one
// shows (Windows and Fusion: once the keyboard has moved the focus).
void StatusLabel::drawFocusFrame(QPainter &painter)
{
    if (!hasFocus())
        return;
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.backgroundColor = palette().color(QPalette::Window);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

// The whole text as the tool tip while it is shortened; a tool tip set from
// elsewhere is left alone. Kept up to date as the label is painted, which
// follows every change of its text, size or font.
void StatusLabel::updateToolTip(bool elided)
{
    const QString wanted = elided ? text() : QString();
    if (wanted == m_shownToolTip || toolTip() != m_shownToolTip)
        return;
    m_shownToolTip = wanted;
    setToolTip(wanted);
}
