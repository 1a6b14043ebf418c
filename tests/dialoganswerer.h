#ifndef QUARNEL_DIALOGANSWERER_H
#define QUARNEL_DIALOGANSWERER_H

#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

// Answers the modal dialogs that a slot opens while it runs: each new modal
// widget found by a queued call gets the next answer in line. A modal widget
// that finds no answer left is recorded as unexpected and rejected, so that a
// test can never hang on it.
class DialogAnswerer : public QObject
{
public:
    using Answer = std::function<void(QWidget *)>;

    explicit DialogAnswerer(const QList<Answer> &answers) : m_answers(answers)
    {
        connect(&m_timer, &QTimer::timeout, this, &DialogAnswerer::poll);
        m_timer.start(10);
    }

    int unanswered() const { return m_answers.size(); }
    int unexpected() const { return m_unexpected; }

private:
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal == m_last)
            return;
        m_last = modal;
        if (m_answers.isEmpty()) {
            ++m_unexpected;
            QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
            return;
        }
        const Answer answer = m_answers.takeFirst();
        answer(modal);
    }

    QList<Answer> m_answers;
    QPointer<QWidget> m_last;
    QTimer m_timer;
    int m_unexpected = 0;
};

// Chooses a file in Qt's own file dialog as a user would: types the whole
// path into the name field and presses Enter.
inline void typeFileName(QWidget *fileDialog, const QString &path)
{
    auto *name = fileDialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    name->setText(path);
    QTest::keyClick(name, Qt::Key_Return);
}

// Serves the events, as the program's own event loop would, until `button`
// is enabled again: for a run on its own thread, which disables it while it
// lasts.
inline void waitUntilEnabled(QWidget *button)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (button->isEnabled())
            loop.quit();
    });
    poll.start(5);
    loop.exec();
}

#endif
