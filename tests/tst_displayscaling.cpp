// The window at the display scales its users have: at 96, 120, 144 and 192
// DPI it keeps its size in device-independent pixels and every text fits its
// widget. Run once per DPI on a real window system: on Linux X11 with the
// DPI in QT_FONT_DPI, under Wine with the display's LogPixels; the DPI it is
// run at is given as the first argument.

#include "displayscaling.h"
#include "mainwindow.h"
#include "statuslabel.h"

#include <QApplication>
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
