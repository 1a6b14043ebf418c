// The window at the display scales its users have: at 96, 120, 144 and 192
// DPI it keeps its size in device-independent pixels and every text fits its
// widget. Run once per DPI on a real window system: on Linux X11 with the
// DPI in QT_FONT_DPI, under Wine with the display's LogPixels; the DPI it is
// run at is given as the first argument.

#include "displayscaling.h"
#include "mainwindow.h"
#include "statuslabel.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {
int g_dpi = 96;
}

class TestDisplayScaling : public QObject
{
    Q_OBJECT

private slots:
    void windowScalesWithTheDisplay();
    void textsFitTheirWidgets_data();
    void textsFitTheirWidgets();
    void longStatusKeepsItsWords_data();
    void longStatusKeepsItsWords();
};

void TestDisplayScaling::windowScalesWithTheDisplay()
{
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.size(), QSize(300, 100));
    QVERIFY2(qAbs(window.devicePixelRatioF() - g_dpi / 96.0) < 0.01,
             qPrintable(QStringLiteral("device pixel ratio %1 at %2 DPI").arg(window.devicePixelRatioF()).arg(g_dpi)));
}

void TestDisplayScaling::textsFitTheirWidgets_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("status"); // for the status label

    QTest::newRow("select button") << "pushButton" << "";
    QTest::newRow("About button") << "pushButton_2" << "";
    QTest::newRow("information") << "label_2" << "";
    for (const char *status : {"Created file C:/quarnel_adjusted.txt", "Cannot open file", "Cannot read file",
                               "Cannot open output file", "Cannot write output file", "File adjustment aborted"})
        QTest::newRow(status) << "label" << status;
}

void TestDisplayScaling::textsFitTheirWidgets()
{
    QFETCH(QString, name);
    QFETCH(QString, status);
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *widget = window.findChild<QWidget *>(name);
    QVERIFY(widget);
    if (auto *label = qobject_cast<StatusLabel *>(widget)) {
        label->setText(status);
        QVERIFY2(!label->isElided(), qPrintable(status));
    }
    // What the widget needs to show its text whole, against what it has: a
    // button's size hint; a label's lines, each as wide and as high as the
    // ink of its characters, one line spacing apart.
    QSize needed = widget->sizeHint();
    QSize room = widget->size();
    if (auto *label = qobject_cast<QLabel *>(widget)) {
        const QFontMetrics metrics = label->fontMetrics();
        const QStringList lines = label->text().split(QLatin1Char('\n'));
        int widest = 0;
        int highest = 0;
        for (const QString &line : lines) {
            const QRect ink = metrics.tightBoundingRect(line);
            widest = qMax(widest, ink.width());
            highest = qMax(highest, ink.height());
        }
        needed = QSize(widest, highest + (lines.size() - 1) * metrics.lineSpacing());
        room = label->contentsRect().size();
    }
    QVERIFY2(needed.width() <= room.width() && needed.height() <= room.height(),
             qPrintable(QStringLiteral("%1 at %2 DPI needs %3x%4 and has %5x%6")
                            .arg(name).arg(g_dpi).arg(needed.width()).arg(needed.height())
                            .arg(room.width()).arg(room.height())));
}

void TestDisplayScaling::longStatusKeepsItsWords_data()
{
    QTest::addColumn<QString>("before"); // the words before the path
    QTest::addColumn<QString>("path");   // may be shortened
    QTest::addColumn<QString>("after");  // the words after it
    QTest::addColumn<bool>("keepsName"); // the copy's name shown whole

    const QString folder = QDir::toNativeSeparators(
        QStringLiteral("/home/ana/Documents/Measurements/Station 12 North Ridge/2026/December"));
    const QString copy = folder + QDir::separator() + QStringLiteral("quarnel_adjusted.txt");
    QTest::newRow("created") << "Created file " << copy << "" << true;
    QTest::newRow("uncorrected") << "Created with 4 uncorrected readings: " << copy << "" << true;
    QTest::newRow("appeared") << "" << copy << " appeared while the copy was made; it was left as it is" << false;
    QTest::newRow("long name") << "Created file " << folder + QDir::separator() + QString(120, QLatin1Char('n'))
                               << "" << false;
    QTest::newRow("full disk") << "Cannot write output file (No space left on device)" << "" << "" << false;
    QTest::newRow("full disk, Windows")
        << "Cannot write output file (There is not enough space on the disk.)" << "" << "" << false;
    QTest::newRow("short") << "Cannot open file" << "" << "" << false;
}

// A status too long for the window loses the middle of its path only, and
// keeps the file's name where it can; words that do not fit even so are
// shown whole in a smaller font. The whole text stays the label's, its tool
// tip's and its accessible name.
void TestDisplayScaling::longStatusKeepsItsWords()
{
    QFETCH(QString, before);
    QFETCH(QString, path);
    QFETCH(QString, after);
    QFETCH(bool, keepsName);
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *label = window.findChild<StatusLabel *>(QStringLiteral("label"));
    QVERIFY(label);
    const QString text = before + path + after;
    label->setStatus(text, path);
    label->repaint();

    const QString shown = label->shownText();
    const QString context = QStringLiteral("%1 at %2 DPI").arg(shown).arg(g_dpi);
    QVERIFY2(shown.startsWith(before) && shown.endsWith(after), qPrintable(context));
    const QFontMetrics metrics(label->shownFont());
    QVERIFY2(qMax(metrics.boundingRect(shown).width(), metrics.horizontalAdvance(shown))
                 <= label->contentsRect().width(),
             qPrintable(context));
    QVERIFY(label->shownFont().pointSizeF() >= label->font().pointSizeF() * 0.6);
    const bool shortened = shown != text;
    QCOMPARE(label->isElided(), shortened);
    QCOMPARE(label->toolTip(), shortened ? text : QString());
    if (shortened) {
        const QString shownPath = shown.mid(before.size(), shown.size() - before.size() - after.size());
        QVERIFY2(shownPath.contains(QChar(0x2026)), qPrintable(context));
        QVERIFY2(shownPath.at(0) == path.at(0), qPrintable(context));
        if (keepsName)
            QVERIFY2(shownPath.endsWith(path.mid(path.lastIndexOf(QDir::separator()))), qPrintable(context));
    }
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(label);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), text);
    // The window keeps its size: the label does not grow to the text.
    QCOMPARE(window.size(), QSize(300, 100));
}

int main(int argc, char *argv[])
{
    // The DPI this run is at, then Qt Test's own arguments.
    if (argc > 1 && QByteArray(argv[1]).toInt() > 0) {
        g_dpi = QByteArray(argv[1]).toInt();
        argv[1] = argv[0];
        ++argv;
        --argc;
    }
    enableDisplayScaling();
    QApplication app(argc, argv);
    TestDisplayScaling test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_displayscaling.moc"
