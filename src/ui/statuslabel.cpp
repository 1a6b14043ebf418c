// The status line: a label that shortens a long text in its middle and
// keeps the whole of it in its tool tip.

#include "statuslabel.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace {

int widthOf(const QFontMetrics &metrics, const QString &text)
{
#if QT_VERSION >= QT_VERSION_CHECK(5, 11, 0)
    return metrics.horizontalAdvance(text);
#else
    return metrics.width(text);
#endif
}

// `text` shortened to `width`: the end from the last path separator on (the
// file's name) is kept whole where it fits, and what comes before it loses
// its end, so that the status's first words and the path's beginning stay
// as far as there is room; else the middle of the whole goes.
QString shortened(const QFontMetrics &metrics, const QString &text, int width)
{
    const int separator = std::max(text.lastIndexOf(QLatin1Char('/')), text.lastIndexOf(QLatin1Char('\\')));
    if (separator > 0) {
        const QString name = text.mid(separator);
        const int room = width - widthOf(metrics, name);
        if (room > widthOf(metrics, text.left(1)))
            return metrics.elidedText(text.left(separator), Qt::ElideRight, room) + name;
    }
    return metrics.elidedText(text, Qt::ElideMiddle, width);
}

} // namespace

StatusLabel::StatusLabel(QWidget *parent) : QLabel(parent)
{
}

bool StatusLabel::isElided() const
{
    return widthOf(fontMetrics(), text()) > contentsRect().width();
}

QString StatusLabel::shownText() const
{
    return isElided() ? shortened(fontMetrics(), text(), contentsRect().width()) : text();
}

void StatusLabel::paintEvent(QPaintEvent *event)
{
    const bool elided = isElided();
    updateToolTip(elided);
    if (!elided) {
        QLabel::paintEvent(event);
        return;
    }
    // As QLabel draws plain text, in the colour its style sheet gives.
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(),
                          shortened(fontMetrics(), text(), contentsRect().width()), foregroundRole());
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
