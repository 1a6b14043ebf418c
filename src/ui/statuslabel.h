// The status line: a label that keeps its words when its text is too long
// for the window, is known to screen readers as the window's status bar,
// and can be selected and copied from the keyboard.

#ifndef QUARNEL_STATUSLABEL_H
#define QUARNEL_STATUSLABEL_H

#include <QLabel>

// The status line. When its text is too long for the window, only the path
// in it is shortened, in its middle, so that "Created with 4 uncorrected
// readings" or the cause of a failure stay whole; where the words alone do
// not fit, the font shrinks a little first. text() is the whole text all the
// same, and so are the tool tip of a shortened text (in the platform's
// tool-tip colours, not the status colours) and the name screen readers
// read. A status can be reached with Tab and copied.
class StatusLabel : public QLabel
{
    Q_OBJECT

public:
    explicit StatusLabel(QWidget *parent = nullptr);

    // Shows `text`; `path`, where the text holds it, is the part that may be
    // shortened. `selectable`: whether Tab reaches the status, for a text a
    // user may want to copy (an outcome, not the progress of a run).
    void setStatus(const QString &text, const QString &path = QString(), bool selectable = true);

    // Whether the text is shown shortened at the label's present width.
    bool isElided() const;
    // The text as it is shown, and the font it is shown in.
    QString shownText() const;
    QFont shownFont() const;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    struct Fit
    {
        QString text;
        QFont font;
    };
    Fit fit() const;
    void drawFocusFrame(QPainter &painter);
    void updateToolTip(bool elided);

    QString m_path;         // the part of the text that may be shortened
    QString m_shownToolTip; // the tool tip this label set, to take back
};

#endif
