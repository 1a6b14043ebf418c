// The status line: a label that shortens a long text in its middle and
// keeps the whole of it in its tool tip.

#ifndef QUARNEL_STATUSLABEL_H
#define QUARNEL_STATUSLABEL_H

#include <QLabel>

// The status line: a label whose text, when it is too long for the window
// (a long path), is shown with its middle left out, so that its beginning
// ("Created file" and the start of the path) and its end (the copy's name)
// stay in view. text() is the whole text all the same, and so is the tool
// tip of a shortened one.
class StatusLabel : public QLabel
{
    Q_OBJECT

public:
    explicit StatusLabel(QWidget *parent = nullptr);

    // Whether the text is shown shortened at the label's present width.
    bool isElided() const;
    // The text as it is shown.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void updateToolTip(bool elided);
    QString m_shownToolTip; // the tool tip this label set, to take back
};

#endif
