// The window as a user meets it: its widgets, the About box, and whole
// adjustments driven through the real buttons, file dialog and warning boxes.

#include "dialoganswerer.h"
#include "mainwindow.h"
#include "screenreaderprobe.h"
#include "startoptions.h"
#include "statuslabel.h"
#include "testsupport.h"

#include <QtTest>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTextDocumentFragment>
#include <QToolTip>
#include <QClipboard>
#include <QToolBar>

#include <atomic>

using testsupport::readBytes;

namespace {

const QString kRed = QStringLiteral("color: rgb(255, 0, 0);");
const QString kGreen = QStringLiteral("color: rgb(122, 184, 0);");

QList<QMessageBox *> visibleMessageBoxes()
{
    QList<QMessageBox *> boxes;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
            boxes << box;
    }
    return boxes;
}

// What the run showed in its dialogs, for the checks after the click.
struct Seen
{
    QStringList dialogs; // "file: caption|filter|directory" or "box: title|text|icon|buttons|default"
};

// The dialog as the kind expected, or null after recording and rejecting another kind.
template <typename Dialog>
Dialog *expected(QWidget *widget, Seen *seen)
{
    auto *dialog = qobject_cast<Dialog *>(widget);
    if (!dialog) {
        seen->dialogs << QStringLiteral("unexpected ") + QLatin1String(widget->metaObject()->className());
        QMetaObject::invokeMethod(widget, "reject", Qt::QueuedConnection);
    }
    return dialog;
}

DialogAnswerer::Answer chooseFile(Seen *seen, const QString &path)
{
    return [seen, path](QWidget *widget) {
        auto *dialog = expected<QFileDialog>(widget, seen);
        if (!dialog)
            return;
        seen->dialogs << QStringLiteral("file: %1|%2|%3")
                             .arg(dialog->windowTitle(), dialog->nameFilters().join(QLatin1Char(';')),
                                  dialog->directory().absolutePath());
        if (path.isEmpty()) {
            dialog->reject();
        } else {
            typeFileName(dialog, path);
        }
    };
}

// Answers a warning box with a button, or with the key Qt::Key_Escape or
// Qt::Key_Return.
DialogAnswerer::Answer answerBox(Seen *seen, int answer)
{
    return [seen, answer](QWidget *widget) {
        auto *box = expected<QMessageBox>(widget, seen);
        if (!box)
            return;
        seen->dialogs << QStringLiteral("box: %1|%2|%3|%4|%5")
                             .arg(box->windowTitle(), box->text())
                             .arg(int(box->icon()))
                             .arg(int(box->standardButtons()))
                             .arg(box->defaultButton() ? QString::number(int(box->standardButton(box->defaultButton())))
                                                       : QStringLiteral("none"));
        if (!box->accessibleDescription().isEmpty())
            seen->dialogs << QStringLiteral("described: ") + box->accessibleDescription();
        if (answer == Qt::Key_Escape || answer == Qt::Key_Return)
            QTest::keyClick(box, Qt::Key(answer));
        else
            box->button(QMessageBox::StandardButton(answer))->click();
    };
}

// A question: Yes, No and Cancel, No the default.
QString warningBox(const QString &text)
{
    return QStringLiteral("box: Warning|%1|%2|%3|%4")
        .arg(text)
        .arg(int(QMessageBox::Warning))
        .arg(int(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel))
        .arg(int(QMessageBox::No));
}

// A warning with OK alone, and no default set.
QString okBox(const QString &text)
{
    return QStringLiteral("box: Warning|%1|%2|%3|none").arg(text).arg(int(QMessageBox::Warning)).arg(int(QMessageBox::Ok));
}

// Waits until the run that a click started has ended and its boxes are
// answered.
bool runEnded(QPushButton *select, const DialogAnswerer &answerer)
{
    for (int waited = 0; waited < 30000; waited += 10) {
        if (select->isEnabled() && answerer.unanswered() == 0 && !QApplication::activeModalWidget())
            return true;
        QTest::qWait(10);
    }
    return false;
}

const QByteArray kCleanLog = "Halcyra recorder\nConditions log\n2015-10-27 10:00\t20\t55\t1013\n";
const QByteArray kCleanCopy = "Halcyra recorder\nConditions log\n2015-10-27 10:00\t16.1\t55\n";

// Several files picked in Qt's own file dialog: their whole paths typed
// quoted, one after another, as the dialog takes them.
DialogAnswerer::Answer chooseFiles(Seen *seen, const QStringList &paths)
{
    return [seen, paths](QWidget *widget) {
        auto *dialog = expected<QFileDialog>(widget, seen);
        if (!dialog)
            return;
        seen->dialogs << QStringLiteral("files: ") + QString::number(int(dialog->fileMode()));
        QStringList quoted;
        for (const QString &path : paths)
            quoted << QLatin1Char('"') + path + QLatin1Char('"');
        typeFileName(dialog, quoted.join(QLatin1Char(' ')));
    };
}

// The box that lists the logs that need a look: what it lists, then OK.
DialogAnswerer::Answer readProblems(Seen *seen)
{
    return [seen](QWidget *widget) {
        auto *box = expected<QDialog>(widget, seen);
        if (!box)
            return;
        auto *list = box->findChild<QListWidget *>();
        for (int i = 0; list && i < list->count(); ++i)
            seen->dialogs << QStringLiteral("problem: ") + list->item(i)->text();
        box->accept();
    };
}

// The overwrite question of a run over several logs, answered.
DialogAnswerer::Answer answerOneOfMany(Seen *seen, QMessageBox::StandardButton answer)
{
    return [seen, answer](QWidget *widget) {
        auto *box = expected<QMessageBox>(widget, seen);
        if (!box)
            return;
        seen->dialogs << QStringLiteral("question: %1|%2")
                             .arg(int(box->standardButtons()))
                             .arg(int(box->standardButton(box->defaultButton())));
        box->button(answer)->click();
    };
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void windowAfterConstruction();
    void gridCells_data();
    void gridCells();
    void tabMovesFromSelectToAbout();
    void aboutBox();
    void aboutBoxBlocksWindow();
    void adjustment_data();
    void adjustment();
    void staysAliveThroughALongRun_data();
    void staysAliveThroughALongRun();
    void returnPressesTheFocusedButton();
    void statusCanBeReachedAndCopied();
    void everyOutcomeIsSaidAfresh();
    void severalLogs_data();
    void severalLogs();
    void closingStopsAfterTheFinishedCopies();
    void aCopyIsNotCorrectedAgain_data();
    void aCopyIsNotCorrectedAgain();
    void lineMessagesAsStarted_data();
    void lineMessagesAsStarted();
    void nothingAdjustingBehindAQuestion_data();
    void nothingAdjustingBehindAQuestion();

private:
    QLabel *status() const { return m_window->findChild<QLabel *>(QStringLiteral("label")); }
    QPushButton *button(const char *name) const
    {
        return m_window->findChild<QPushButton *>(QLatin1String(name));
    }

    std::unique_ptr<MainWindow> m_window;
};

void TestMainWindow::initTestCase()
{
    testsupport::pinLocale();
    QLoggingCategory::setFilterRules(QStringLiteral("quarnel.lines.debug=false"));
    screenreader::listen();
}

void TestMainWindow::init()
{
    m_window.reset(new MainWindow);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void TestMainWindow::cleanup()
{
    for (QMessageBox *box : visibleMessageBoxes())
        box->close();
    m_window.reset();
}

void TestMainWindow::windowAfterConstruction()
{
    MainWindow &window = *m_window;
    QCOMPARE(window.objectName(), QStringLiteral("MainWindow"));
    QCOMPARE(window.windowTitle(), QStringLiteral("QuarnelAdjuster"));
    QCOMPARE(window.size(), QSize(300, 100));
    QCOMPARE(window.minimumSize(), QSize(300, 100));
    QCOMPARE(window.maximumSize(), QSize(300, 100));
    window.resize(500, 300);
    QCOMPARE(window.size(), QSize(300, 100));

    QVERIFY(!window.findChild<QMenuBar *>());
    QVERIFY(!window.findChild<QStatusBar *>());
    QVERIFY(!window.findChild<QToolBar *>());
    QCOMPARE(window.centralWidget()->objectName(), QStringLiteral("centralWidget"));

    auto *grid = qobject_cast<QGridLayout *>(window.centralWidget()->layout());
    QVERIFY(grid);
    QCOMPARE(grid->objectName(), QStringLiteral("gridLayout"));
    QCOMPARE(grid->spacing(), 6);
    QCOMPARE(grid->contentsMargins(), QMargins(11, 11, 11, 11));
    QCOMPARE(grid->count(), 4);

    QCOMPARE(button("pushButton")->text(), QStringLiteral("Select file to correct"));
    QCOMPARE(button("pushButton_2")->text(), QStringLiteral("About"));
    auto *info = window.findChild<QLabel *>(QStringLiteral("label_2"));
    QCOMPARE(info->text(), QStringLiteral("Only for  Halcyra devices with Pellomar\nsoftware version 3.2.6 and older."));
    QCOMPARE(info->alignment(), Qt::AlignCenter);
    QCOMPARE(status()->alignment(), Qt::AlignCenter);
    QVERIFY(status()->text().isEmpty());
    QVERIFY(status()->styleSheet().isEmpty());
    // The buttons are the top of what is visible: rows 0 and 1 hold nothing.
    QVERIFY(button("pushButton")->geometry().top() < info->geometry().top());
    QVERIFY(info->geometry().top() < status()->geometry().top());
}

void TestMainWindow::gridCells_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("columnSpan");

    QTest::newRow("select") << "pushButton" << 2 << 0 << 1;
    QTest::newRow("about") << "pushButton_2" << 2 << 1 << 1;
    QTest::newRow("information") << "label_2" << 3 << 0 << 2;
    QTest::newRow("status") << "label" << 4 << 0 << 2;
}

void TestMainWindow::gridCells()
{
    QFETCH(QString, name);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, columnSpan);

    auto *grid = qobject_cast<QGridLayout *>(m_window->centralWidget()->layout());
    auto *widget = m_window->findChild<QWidget *>(name);
    QVERIFY(widget);
    QCOMPARE(widget->parentWidget(), m_window->centralWidget());
    const int index = grid->indexOf(widget);
    QVERIFY(index >= 0);
    int r, c, rs, cs;
    grid->getItemPosition(index, &r, &c, &rs, &cs);
    QCOMPARE(QList<int>({r, c, rs, cs}), QList<int>({row, column, 1, columnSpan}));
    QCOMPARE(int(grid->itemAt(index)->alignment()), 0);
}

void TestMainWindow::tabMovesFromSelectToAbout()
{
    QPushButton *select = button("pushButton");
    QCOMPARE(select->nextInFocusChain(), button("pushButton_2"));
    QCOMPARE(m_window->findChild<QLabel *>(QStringLiteral("label"))->focusPolicy(), Qt::NoFocus);
    m_window->activateWindow();
    select->setFocus();
    QTest::keyClick(select, Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), button("pushButton_2"));
}

void TestMainWindow::aboutBox()
{
    QTest::mouseClick(button("pushButton_2"), Qt::LeftButton);

    const QList<QMessageBox *> boxes = visibleMessageBoxes();
    QCOMPARE(boxes.size(), 1);
    QMessageBox *box = boxes.first();
    QVERIFY(!box->parent());
    QCOMPARE(box->windowTitle(), QStringLiteral("About"));
    QCOMPARE(box->icon(), QMessageBox::Information);
    QCOMPARE(box->windowModality(), Qt::ApplicationModal);
    QCOMPARE(QApplication::activeModalWidget(), box);
    const QString year = QDate::currentDate().toString(QStringLiteral("yyyy"));
    QVERIFY2(box->text().startsWith(QStringLiteral("<b>Quarnel Adjuster</b><br><br>")), qPrintable(box->text()));
    QVERIFY2(box->text().contains(QStringLiteral("2015 - ") + year + QLatin1Char(' ')), qPrintable(box->text()));
    QCOMPARE(box->informativeText(),
             QStringLiteral("This Application corrects temperature and precipitation data in 'quarnel.txt' "
                            "files recorded with Halcyra system. It creates a corrected copy of the file "
                            "with the filename suffix '_adjusted'.\n\nThis is intended for 'quarnel.txt' "
                            "files recorded with Halcyra devices with Pellomar software version 3.2.6 "
                            "and older."));
    QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));

    // A closed box is released.
    QPointer<QMessageBox> closed = box;
    box->button(QMessageBox::Ok)->click();
    QTRY_VERIFY(closed.isNull());
}

void TestMainWindow::aboutBoxBlocksWindow()
{
    QTest::mouseClick(button("pushButton_2"), Qt::LeftButton);
    QCOMPARE(visibleMessageBoxes().size(), 1);

    // Clicks that reach the window through the window system are blocked.
    QPushButton *about = button("pushButton_2");
    const QPoint centre = about->mapTo(m_window.get(), about->rect().center());
    QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, Qt::NoModifier, centre);
    QTest::qWait(50);
    QCOMPARE(visibleMessageBoxes().size(), 1);

    visibleMessageBoxes().first()->close();
    QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, Qt::NoModifier, centre);
    QTRY_COMPARE(visibleMessageBoxes().size(), 1);
}

void TestMainWindow::adjustment_data()
{
    QTest::addColumn<QString>("setup");   // what is on disk before the click
    QTest::addColumn<QString>("folder");  // the log's folder in a scratch folder
    QTest::addColumn<QList<int>>("answers"); // 0: the file dialog; else a box's answer
    QTest::addColumn<QString>("expectedStatus");
    QTest::addColumn<QString>("expectedStyle");
    QTest::addColumn<QString>("expectedCopy"); // "clean", a fixture's name, "earlier", or "" for none

    const QList<int> choose = {0};
    const int yes = QMessageBox::Yes, no = QMessageBox::No, cancel = QMessageBox::Cancel, ok = QMessageBox::Ok;
    const int escape = Qt::Key_Escape, enter = Qt::Key_Return;
    const QString created = QStringLiteral("Created file %1");

    QTest::newRow("created") << "log" << "" << choose << created << kGreen << "clean";
    QTest::newRow("dialog cancelled") << "log" << "" << QList<int>{-1} << "" << "previous" << "";
    QTest::newRow("overwrite yes") << "log+copy" << "" << QList<int>{0, yes} << created << kGreen << "clean";
    QTest::newRow("overwrite no") << "log+copy" << "" << QList<int>{0, no} << "" << "previous" << "earlier";
    QTest::newRow("overwrite cancel") << "log+copy" << "" << QList<int>{0, cancel} << "" << "previous" << "earlier";
    QTest::newRow("overwrite escape") << "log+copy" << "" << QList<int>{0, escape} << "" << "previous" << "earlier";
    // Return presses the default, No: one key never replaces a copy.
    QTest::newRow("overwrite return") << "log+copy" << "" << QList<int>{0, enter} << "" << "previous" << "earlier";
    QTest::newRow("header yes") << "foreign" << "" << QList<int>{0, yes} << created << kGreen << "foreign";
    QTest::newRow("header no") << "foreign" << "" << QList<int>{0, no} << "File adjustment aborted" << kRed << "";
    QTest::newRow("header escape") << "foreign" << "" << QList<int>{0, escape} << "File adjustment aborted" << kRed
                                   << "";
    QTest::newRow("header return") << "foreign" << "" << QList<int>{0, enter} << "File adjustment aborted" << kRed
                                   << "";
    // An empty log (a stick pulled out too soon) has no second line either.
    QTest::newRow("empty log, yes") << "empty" << "" << QList<int>{0, yes} << created << kGreen << "empty";
    QTest::newRow("empty log, no") << "empty" << "" << QList<int>{0, no} << "File adjustment aborted" << kRed << "";
    QTest::newRow("copy path is a directory") << "log+directory" << "" << QList<int>{0, yes}
                                              << "Cannot open output file" << kRed << "";
    // Shown as they are: in the boxes' rich text too.
#ifdef Q_OS_WIN
    const QString markup = QStringLiteral("R&D &lt;draft&gt;"); // < and > are no part of a Windows name
#else
    const QString markup = QStringLiteral("R&D <draft>");
#endif
    QTest::newRow("path with markup") << "log+copy" << markup << QList<int>{0, yes} << created << kGreen << "clean";
    // Made, but not wholly corrected: no success, and a box that says so.
    QTest::newRow("readings left uncorrected") << "uncorrected" << "" << QList<int>{0, ok}
                                               << "Created with 4 uncorrected readings: %1" << kRed
                                               << "uncorrected_expected.txt";
    QTest::newRow("the shipped fixture") << "fixture" << "" << QList<int>{0, ok}
                                         << "Created with 1 uncorrected reading: %1" << kRed
                                         << "quarnel_expected.txt";
}

void TestMainWindow::adjustment()
{
    QFETCH(QString, setup);
    QFETCH(QString, folder);
    QFETCH(QList<int>, answers);
    QFETCH(QString, expectedStatus);
    QFETCH(QString, expectedStyle);
    QFETCH(QString, expectedCopy);

    QTemporaryDir scratch;
    QVERIFY(folder.isEmpty() || QDir(scratch.path()).mkdir(folder));
    const QDir dir(folder.isEmpty() ? scratch.path() : scratch.filePath(folder));
    const QString input = dir.filePath(QStringLiteral("quarnel.txt"));
    const QString output = dir.filePath(QStringLiteral("quarnel_adjusted.txt"));
    if (setup == QLatin1String("foreign"))
        QVERIFY(testsupport::writeBytes(input, "Some other file\nwith lines\n2\t20\t5\n"));
    else if (setup == QLatin1String("empty"))
        QVERIFY(testsupport::writeBytes(input, QByteArray()));
    else if (setup == QLatin1String("uncorrected"))
        QVERIFY(QFile::copy(testsupport::fixture("uncorrected.txt"), input));
    else if (setup == QLatin1String("fixture"))
        QVERIFY(QFile::copy(testsupport::fixture("quarnel.txt"), input));
    else
        QVERIFY(testsupport::writeBytes(input, kCleanLog));
    if (setup.endsWith(QLatin1String("+copy")))
        QVERIFY(testsupport::writeBytes(output, "earlier"));
    if (setup.endsWith(QLatin1String("+directory")))
        QVERIFY(dir.mkdir(QStringLiteral("quarnel_adjusted.txt")));
    const QByteArray inputBefore = readBytes(input);
    status()->setText(QStringLiteral("previous"));
    status()->setStyleSheet(QStringLiteral("previous"));
    screenreader::reset();

    Seen seen;
    QList<DialogAnswerer::Answer> script;
    for (int answer : answers)
        script << (answer <= 0 ? chooseFile(&seen, answer == 0 ? input : QString()) : answerBox(&seen, answer));
    DialogAnswerer answerer(script);
    QTest::mouseClick(button("pushButton"), Qt::LeftButton);
    QVERIFY(runEnded(button("pushButton"), answerer));

    QCOMPARE(answerer.unanswered(), 0);
    QCOMPARE(answerer.unexpected(), 0);
#ifdef Q_OS_WIN
    const QString startDirectory = QStringLiteral("C:/");
#else
    const QString startDirectory = QDir::homePath(); // there is no C:/ here
#endif
    QStringList expectedDialogs = {QStringLiteral("file: Select file to adjust|Data (*.txt)|") + startDirectory};
    if (setup.contains(QLatin1Char('+')))
        expectedDialogs << warningBox(QStringLiteral("Output File %1 already exists.<br><br>Do you want to overwrite it?").arg(QDir::toNativeSeparators(output).toHtmlEscaped()));
    else if (setup == QLatin1String("foreign") || setup == QLatin1String("empty"))
        expectedDialogs << warningBox(QStringLiteral("Input File %1 is not a original 'quarnel.txt' file.<br><br>Do you want to proceed?").arg(QDir::toNativeSeparators(input).toHtmlEscaped()));
    else if (setup == QLatin1String("uncorrected") || setup == QLatin1String("fixture"))
        expectedDialogs << okBox(QStringLiteral("Created file %1, but %2.<br><br>A reading that is not a "
                                                     "number with a decimal point (a decimal comma, an empty "
                                                     "field, letters), or a data line with fewer than three "
                                                     "fields, is copied as it is.")
                                          .arg(QDir::toNativeSeparators(output).toHtmlEscaped(),
                                               setup == QLatin1String("fixture")
                                                   ? QStringLiteral("1 reading was left uncorrected (at line 11)")
                                                   : QStringLiteral("4 readings were left uncorrected (first at line 5)")));
    const bool warned = setup == QLatin1String("uncorrected") || setup == QLatin1String("fixture");
    if (warned) {
        // The warning is read out from its description: its text without
        // the markup.
        QString described = expectedDialogs.last().section(QLatin1Char('|'), 1, 1);
        described.replace(QLatin1String("<br><br>"), QLatin1String(" "));
        expectedDialogs << QStringLiteral("described: ") + QTextDocumentFragment::fromHtml(described).toPlainText();
    }
    QCOMPARE(seen.dialogs, expectedDialogs.mid(0, answers.size() + (warned ? 1 : 0)));
    // Ready for the next run: Space starts it, not About.
    QTRY_COMPARE(m_window->focusWidget(), button("pushButton"));

    if (expectedStatus.contains(QLatin1String("%1")))
        expectedStatus = expectedStatus.arg(QDir::toNativeSeparators(output));
    QCOMPARE(status()->text(), expectedStatus);
    QCOMPARE(status()->textFormat(), Qt::PlainText); // "<draft>" is no markup there
    // Every outcome is said at once, in the status's words; a run that ends
    // silently says nothing.
    QCOMPARE(screenreader::announced(),
             expectedStatus.isEmpty() || expectedStatus == QLatin1String("previous") ? QStringList()
                                                                                    : QStringList{expectedStatus});
    QCOMPARE(status()->styleSheet(), expectedStyle);
    QCOMPARE(readBytes(input), inputBefore);
    QCOMPARE(m_window->cursor().shape(), Qt::ArrowCursor);
    if (expectedCopy.isEmpty())
        QVERIFY(!QFileInfo(output).isFile());
    else if (expectedCopy == QLatin1String("earlier"))
        QCOMPARE(readBytes(output), QByteArray("earlier"));
    else if (expectedCopy == QLatin1String("foreign"))
        QCOMPARE(testsupport::readCopy(output), QByteArray("Some other file\nwith lines\n2\t16.1\t5\n"));
    else if (expectedCopy == QLatin1String("clean"))
        QCOMPARE(testsupport::readCopy(output), kCleanCopy);
    else if (expectedCopy == QLatin1String("empty"))
        QCOMPARE(readBytes(output), QByteArray());
    else
        QCOMPARE(testsupport::readCopy(output), readBytes(testsupport::fixture(qPrintable(expectedCopy))));
    for (const QString &entry : testsupport::entries(dir.path()))
        QVERIFY2(!entry.startsWith(QLatin1String(".quarnel-")), qPrintable(entry)); // no temporary left
}

// A status longer than the window is shown with its middle left out:
// "Created file" and the copy's name stay in view, the whole text is the
// label's text and its tool tip. A short one is shown whole, without a tip.
namespace {

// The per-line debug channel, which holds the run at one of its lines until
// the test lets it go on: whatever the machine's speed, the test looks at
// the window while the run is under way, and sees where the run works.
constexpr int kLineHeldAt = 1000;
std::atomic<int> g_tracedLines{0};
std::atomic<bool> g_tracedOnWindowThread{false};
std::atomic<bool> g_held{false};
QSemaphore g_goOn;
void holdingLineChannel(QtMsgType, const QMessageLogContext &context, const QString &)
{
    if (qstrcmp(context.category, "quarnel.lines") != 0)
        return;
    if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
        g_tracedOnWindowThread = true; // held there, the window would be dead: not held
        return;
    }
    if (++g_tracedLines == kLineHeldAt) {
        g_held = true;
        // Reached only if the test fails before it lets the run go on.
        g_goOn.tryAcquire(1, 120000);
    }
}

} // namespace

void TestMainWindow::staysAliveThroughALongRun_data()
{
    QTest::addColumn<bool>("escape"); // else the window is closed
    QTest::newRow("closed") << false;
    QTest::newRow("Escape") << true;
}

// However long the run, it works off the window's thread: the window goes on
// serving its events while the run is held in the middle of the log, shows
// how far it has come, and starts no second run. Closing the window, or
// Escape, stops the run and leaves the earlier copy as it was; after Escape
// the window stays, its status as it was before the run.
void TestMainWindow::staysAliveThroughALongRun()
{
    QFETCH(bool, escape);
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("quarnel.txt"));
    const QString output = dir.filePath(QStringLiteral("quarnel_adjusted.txt"));
    const int lines = 400000;
    QByteArray log = "Halcyra recorder\nConditions log\n";
    for (int i = 0; i < lines; ++i)
        log += "2015-10-27 10:00\t" + QByteArray::number(i % 900 / 10.0 - 40) + "\t55\t1013\n";
    QVERIFY(testsupport::writeBytes(input, log));
    QVERIFY(testsupport::writeBytes(output, "earlier"));
    g_tracedLines = 0;
    g_tracedOnWindowThread = false;
    g_held = false;
    // An earlier row's run may have left a release behind, which would let
    // this run pass its line without being held.
    g_goOn.tryAcquire(g_goOn.available());
    QLoggingCategory::setFilterRules(QStringLiteral("quarnel.lines.debug=true"));
    const QtMessageHandler previous = qInstallMessageHandler(holdingLineChannel);
    const std::unique_ptr<void, std::function<void(void *)>> restore(this, [previous](void *) {
        g_goOn.release(); // never leave the run held
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QStringLiteral("quarnel.lines.debug=false"));
    });

    Seen seen;
    DialogAnswerer answerer({chooseFile(&seen, input), answerBox(&seen, QMessageBox::Yes)});
    QPushButton *select = button("pushButton");
    QTest::mouseClick(select, Qt::LeftButton);

    // The long timeouts only bound a failing test: nothing here waits on the
    // machine's speed to pass.
    QTRY_VERIFY_WITH_TIMEOUT(g_held, 60000);
    QVERIFY(!g_tracedOnWindowThread);
    QVERIFY(!select->isEnabled());
    QCOMPARE(m_window->cursor().shape(), Qt::BusyCursor);
    // The progress comes through the window's own events while the run
    // stands still in its middle.
    QTRY_VERIFY_WITH_TIMEOUT(status()->text().startsWith(QStringLiteral("Adjusting\u2026 "))
                                 && status()->text().endsWith(QLatin1String(" %")),
                             60000);
    QCOMPARE(status()->styleSheet(), QString());
    // A click during the run starts nothing, neither now nor once it is over.
    QTest::mouseClick(select, Qt::LeftButton);
    QCoreApplication::processEvents();
    QVERIFY(!QApplication::activeModalWidget());

    if (escape)
        QTest::keyClick(m_window.get(), Qt::Key_Escape);
    else
        m_window->close();
    g_goOn.release();
    QTRY_VERIFY_WITH_TIMEOUT(select->isEnabled(), 60000);
    QCoreApplication::processEvents();
    QCOMPARE(m_window->isVisible(), escape);
    if (escape) {
        QCOMPARE(status()->text(), QString());
        QCOMPARE(status()->styleSheet(), QString());
    }

    QCOMPARE(answerer.unanswered(), 0);
    QCOMPARE(answerer.unexpected(), 0);
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(!g_tracedOnWindowThread);
    QVERIFY2(g_tracedLines < lines, "the run was not stopped");
    QCOMPARE(readBytes(output), QByteArray("earlier"));
    QCOMPARE(testsupport::entries(dir.path()),
             QStringList({QStringLiteral("quarnel.txt"), QStringLiteral("quarnel_adjusted.txt")}));
}

// Return and Enter press the focused button, as in every Windows dialog.
void TestMainWindow::returnPressesTheFocusedButton()
{
    button("pushButton_2")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE(visibleMessageBoxes().size(), 1);
    QCOMPARE(visibleMessageBoxes().first()->windowTitle(), QStringLiteral("About"));
    visibleMessageBoxes().first()->close();

    Seen seen;
    DialogAnswerer answerer({chooseFile(&seen, QString())});
    button("pushButton")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
    QVERIFY(runEnded(button("pushButton"), answerer));
    QCOMPARE(answerer.unanswered(), 0);
    QCOMPARE(seen.dialogs.size(), 1);
    QVERIFY(seen.dialogs.first().startsWith(QLatin1String("file: ")));
}

void TestMainWindow::nothingAdjustingBehindAQuestion_data()
{
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<bool>("earlierCopy");
    // Asked before the log is read, whose size is known all the same.
    QTest::newRow("overwrite question") << kCleanLog << true;
    // Asked once its reading has begun.
    QByteArray foreign = "Some other file\nwith lines\n";
    for (int i = 0; i < 20000; ++i)
        foreign += "2015-10-27 10:00\t20.5\t55\n";
    QTest::newRow("header question") << foreign << false;
}

// While a question waits for the user, the status does not say that work
// goes on ("Adjusting\u2026 0 kB read", the words for a pipe, stood behind the
// overwrite question; "Adjusting\u2026 0 %" behind the header question).
void TestMainWindow::nothingAdjustingBehindAQuestion()
{
    QFETCH(QByteArray, log);
    QFETCH(bool, earlierCopy);
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("quarnel.txt"));
    QVERIFY(testsupport::writeBytes(input, log));
    if (earlierCopy)
        QVERIFY(testsupport::writeBytes(dir.filePath(QStringLiteral("quarnel_adjusted.txt")), "earlier"));
    QString behind = QStringLiteral("not looked at");
    Seen seen;
    const DialogAnswerer::Answer look = [&](QWidget *box) {
        // Long enough for the progress to be shown several times over.
        QTest::qWait(1200);
        behind = status()->text();
        answerBox(&seen, QMessageBox::No)(box);
    };
    DialogAnswerer answerer({chooseFile(&seen, input), look});
    QTest::mouseClick(button("pushButton"), Qt::LeftButton);
    QVERIFY(runEnded(button("pushButton"), answerer));
    QCOMPARE(answerer.unanswered(), 0);
    QCOMPARE(behind, QString());
}

QTEST_MAIN(TestMainWindow)
// A status a user may want to keep is reached with Tab and copied with the
// keyboard, whole however it is shortened on screen; screen readers know it
// as the window's status bar by its whole text; its tool tip is drawn in the
// platform's tool-tip colours, not the status colours. Progress is not
// reached with Tab, where a screen reader would read every change of it.
void TestMainWindow::statusCanBeReachedAndCopied()
{
    auto *label = qobject_cast<StatusLabel *>(status());
    QVERIFY(label);
    const QString path = QDir::toNativeSeparators(
        QStringLiteral("/home/ana/Documents/Measurements/Station 12 North Ridge/2026/quarnel_adjusted.txt"));
    const QString text = QStringLiteral("Created with 4 uncorrected readings: ") + path;
    label->setStatus(QStringLiteral("Adjusting\u2026 42 %"), QString(), false);
    label->setStyleSheet(kRed);
    button("pushButton_2")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(m_window.get(), Qt::Key_Tab);
    QCOMPARE(m_window->focusWidget(), button("pushButton"));

    label->setStatus(text, path);
    label->repaint();
    QVERIFY(label->isElided());
    button("pushButton_2")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(m_window.get(), Qt::Key_Tab);
    QCOMPARE(m_window->focusWidget(), static_cast<QWidget *>(label));
    QApplication::clipboard()->clear();
    QTest::keySequence(label, QKeySequence::SelectAll);
    QTest::keySequence(label, QKeySequence::Copy);
    QCOMPARE(QApplication::clipboard()->text(), text);

    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(label);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::StatusBar);
    QCOMPARE(accessible->text(QAccessible::Name), text);

    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), label->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(label, &help);
    const auto shownTip = [] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->inherits("QTipLabel") && widget->isVisible())
                return widget;
        }
        return static_cast<QWidget *>(nullptr);
    };
    QTRY_VERIFY(shownTip());
    QWidget *tip = shownTip();
    QCOMPARE(qobject_cast<QLabel *>(tip)->text(), text);
    tip->ensurePolished();
    QCOMPARE(tip->palette().color(tip->foregroundRole()), QToolTip::palette().color(QPalette::ToolTipText));
    QVERIFY(tip->palette().color(tip->foregroundRole()) != QColor(255, 0, 0));
}

void TestMainWindow::lineMessagesAsStarted_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<QStringList>("logs");

    const QString here = QDir::currentPath() + QLatin1Char('/');
    QTest::newRow("from a terminal") << QStringList{QStringLiteral("quarnelAdjuster")} << true << QStringList();
    QTest::newRow("from the desktop entry")
        << QStringList{QStringLiteral("quarnelAdjuster"), QStringLiteral("--no-line-messages")} << false
        << QStringList();
    QTest::newRow("with files")
        << QStringList{QStringLiteral("quarnelAdjuster"), QStringLiteral("--no-line-messages"),
                       QStringLiteral("quarnel.txt"), QStringLiteral("b/q.txt")}
        << false << QStringList{here + QStringLiteral("quarnel.txt"), here + QStringLiteral("b/q.txt")};
    QTest::newRow("a file only") << QStringList{QStringLiteral("quarnelAdjuster"), QStringLiteral("q.txt")} << true
                                 << QStringList{here + QStringLiteral("q.txt")};
}

// Started from the desktop entry or the Start menu, the window sends no
// debug message per line; from a terminal, it does. Logs given after the
// options are taken as absolute paths, in their order.
void TestMainWindow::lineMessagesAsStarted()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, sent);
    QFETCH(QStringList, logs);
    QLoggingCategory::setFilterRules(QString());
    QCOMPARE(applyStartOptions(arguments), logs);
    const bool enabled = QLoggingCategory("quarnel.lines").isDebugEnabled();
    QLoggingCategory::setFilterRules(QStringLiteral("quarnel.lines.debug=false"));
    QCOMPARE(enabled, sent);
}

// Run after run in one window, a screen reader says each outcome, not the
// first one again: it learns the new words before it is told to say them.
void TestMainWindow::everyOutcomeIsSaidAfresh()
{
    // What says it is there before any run, as it must be before any
    // message box comes and goes.
    QAccessibleInterface *notice = nullptr;
    for (QObject *child : status()->children()) {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(child);
        if (accessible && accessible->role() == QAccessible::Notification)
            notice = accessible;
    }
#if defined(Q_OS_WIN) || QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QVERIFY(!notice); // said through the toolkit's own events there
#else
    QVERIFY(notice);
#endif

    QTemporaryDir dir;
    QStringList expected;
    screenreader::reset();
    for (const QString &name : {QStringLiteral("first"), QStringLiteral("second")}) {
        const QString input = dir.filePath(name + QStringLiteral(".txt"));
        QVERIFY(testsupport::writeBytes(input, kCleanLog));
        Seen seen;
        DialogAnswerer answerer({chooseFile(&seen, input)});
        QTest::mouseClick(button("pushButton"), Qt::LeftButton);
        QVERIFY(runEnded(button("pushButton"), answerer));
        expected << QStringLiteral("Created file ")
                        + QDir::toNativeSeparators(dir.filePath(name + QStringLiteral("_adjusted.txt")));
    }
    QCOMPARE(screenreader::announced(), expected);
}

void TestMainWindow::severalLogs_data()
{
    QTest::addColumn<QString>("given");        // dialog, drop or arguments
    QTest::addColumn<QStringList>("logs");     // clean, uncorrected, foreign, missing, folder; +copy: an earlier copy
    QTest::addColumn<int>("overwriteAnswer");  // to the first overwrite question, if any
    QTest::addColumn<QString>("expectedStatus");
    QTest::addColumn<QString>("expectedStyle");
    // %1: the folder of the logs; a closing * stands for the system's words
    QTest::addColumn<QStringList>("expectedProblems");

    QTest::newRow("picked") << "dialog" << QStringList{"clean", "uncorrected"} << 0
                            << "Created 2 files; 1 with uncorrected readings" << kRed
                            << QStringList{"%1/1.txt: Created with 4 uncorrected readings: %1/1_adjusted.txt"};
    QTest::newRow("picked, all clean") << "dialog" << QStringList{"clean", "clean"} << 0 << "Created 2 files"
                                       << kGreen << QStringList();
    QTest::newRow("dropped, a mix") << "drop" << QStringList{"clean", "foreign", "missing", "folder", "uncorrected"}
                                    << 0 << "Created 2 files; 3 failed; 1 with uncorrected readings" << kRed
                                    << QStringList{"%1/1.txt: File adjustment aborted", "%1/2.txt: Cannot open file (*",
                                                   "%1/3.txt: Cannot open file (it is a folder)",
                                                   "%1/4.txt: Created with 4 uncorrected readings: %1/4_adjusted.txt"};
    QTest::newRow("given, yes to all") << "arguments" << QStringList{"clean+copy", "clean+copy", "clean+copy"}
                                       << int(QMessageBox::YesToAll) << "Created 3 files" << kGreen << QStringList();
    QTest::newRow("given, no to all") << "arguments" << QStringList{"clean+copy", "clean+copy", "clean"}
                                      << int(QMessageBox::NoToAll) << "Created 1 file; 2 not replaced" << kRed
                                      << QStringList();
}

// Several logs, picked, dropped or given on the command line, are adjusted
// one after another into the very copies one log at a time gives; one
// overwrite question answers for all where the user says so; the status
// sums up, and a box lists each log that needs a look.
void TestMainWindow::severalLogs()
{
    QFETCH(QString, given);
    QFETCH(QStringList, logs);
    QFETCH(int, overwriteAnswer);
    QFETCH(QString, expectedStatus);
    QFETCH(QString, expectedStyle);
    QFETCH(QStringList, expectedProblems);
    QTemporaryDir dir;
    QStringList paths;
    for (int i = 0; i < logs.size(); ++i) {
        const QString path = dir.filePath(QStringLiteral("%1.txt").arg(i));
        const QString kind = logs.at(i).section(QLatin1Char('+'), 0, 0);
        if (kind == QLatin1String("clean"))
            QVERIFY(testsupport::writeBytes(path, kCleanLog));
        else if (kind == QLatin1String("uncorrected"))
            QVERIFY(QFile::copy(testsupport::fixture("uncorrected.txt"), path));
        else if (kind == QLatin1String("foreign"))
            QVERIFY(testsupport::writeBytes(path, "Some other file\nwith lines\n2\t20\t5\n"));
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("%1.txt").arg(i)));
        if (logs.at(i).endsWith(QLatin1String("+copy")))
            QVERIFY(testsupport::writeBytes(dir.filePath(QStringLiteral("%1_adjusted.txt").arg(i)), "earlier"));
        paths << path;
    }
    Seen seen;
    QList<DialogAnswerer::Answer> script;
    if (given == QLatin1String("dialog"))
        script << chooseFiles(&seen, paths);
    if (overwriteAnswer)
        script << answerOneOfMany(&seen, QMessageBox::StandardButton(overwriteAnswer));
    if (logs.contains(QStringLiteral("foreign")))
        script << answerBox(&seen, QMessageBox::No);
    if (!expectedProblems.isEmpty())
        script << readProblems(&seen);
    DialogAnswerer answerer(script);
    screenreader::reset();
    if (given == QLatin1String("dialog")) {
        QTest::mouseClick(button("pushButton"), Qt::LeftButton);
    } else if (given == QLatin1String("drop")) {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls << QUrl::fromLocalFile(path);
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_window.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_window.get(), &drop);
    } else {
        m_window->adjustLogs(applyStartOptions(QStringList{QStringLiteral("quarnelAdjuster")} + paths));
    }
    QVERIFY(runEnded(button("pushButton"), answerer));
    QCOMPARE(answerer.unanswered(), 0);
    QCOMPARE(answerer.unexpected(), 0);

    QCOMPARE(status()->text(), expectedStatus);
    QCOMPARE(status()->styleSheet(), expectedStyle);
    QCOMPARE(screenreader::announced(), QStringList{expectedStatus});
    const QStringList shown = seen.dialogs.filter(QRegularExpression(QStringLiteral("^problem: ")));
    QCOMPARE(shown.size(), expectedProblems.size());
    for (int i = 0; i < shown.size(); ++i) {
        QString expected = QStringLiteral("problem: ") + QDir::toNativeSeparators(expectedProblems.at(i).arg(dir.path()));
        if (expected.endsWith(QLatin1Char('*')))
            QVERIFY2(shown.at(i).startsWith(expected.chopped(1)) && shown.at(i).endsWith(QLatin1Char(')')),
                     qPrintable(shown.at(i)));
        else
            QCOMPARE(shown.at(i), expected);
    }
    if (overwriteAnswer) // one question for all, with "Yes to All" and "No to All", No the default
        QCOMPARE(seen.dialogs.filter(QStringLiteral("question: ")),
                 QStringList{QStringLiteral("question: %1|%2")
                                 .arg(int(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel
                                          | QMessageBox::YesToAll | QMessageBox::NoToAll))
                                 .arg(int(QMessageBox::No))});
    // The copies, byte for byte; an earlier copy kept where not replaced.
    for (int i = 0; i < logs.size(); ++i) {
        const QString copy = dir.filePath(QStringLiteral("%1_adjusted.txt").arg(i));
        const bool kept = overwriteAnswer == QMessageBox::NoToAll && logs.at(i).endsWith(QLatin1String("+copy"));
        if (kept)
            QCOMPARE(readBytes(copy), QByteArray("earlier"));
        else if (logs.at(i).startsWith(QLatin1String("clean")))
            QCOMPARE(testsupport::readCopy(copy), kCleanCopy);
        else if (logs.at(i) == QLatin1String("uncorrected"))
            QCOMPARE(testsupport::readCopy(copy), readBytes(testsupport::fixture("uncorrected_expected.txt")));
        else
            QVERIFY(!QFileInfo(copy).exists());
    }
}

// Closing the window in the middle of a run over several logs keeps the
// copies already made and leaves nothing of the log in hand, nor begins the
// next.
void TestMainWindow::closingStopsAfterTheFinishedCopies()
{
    QTemporaryDir dir;
    const QStringList paths{dir.filePath(QStringLiteral("first.txt")), dir.filePath(QStringLiteral("second.txt")),
                            dir.filePath(QStringLiteral("third.txt"))};
    QByteArray big = "Halcyra recorder\nConditions log\n";
    for (int i = 0; i < 5000; ++i)
        big += "2015-10-27 10:00\t20\t55\t1013\n";
    QVERIFY(testsupport::writeBytes(paths[0], kCleanLog));
    QVERIFY(testsupport::writeBytes(paths[1], big));
    QVERIFY(testsupport::writeBytes(paths[2], kCleanLog));
    g_tracedLines = 0;
    g_held = false;
    g_goOn.tryAcquire(g_goOn.available());
    QLoggingCategory::setFilterRules(QStringLiteral("quarnel.lines.debug=true"));
    const QtMessageHandler previous = qInstallMessageHandler(holdingLineChannel);
    const std::unique_ptr<void, std::function<void(void *)>> restore(this, [previous](void *) {
        g_goOn.release();
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QStringLiteral("quarnel.lines.debug=false"));
    });

    m_window->adjustLogs(paths);
    QTRY_VERIFY_WITH_TIMEOUT(g_held, 60000); // in the second log
    m_window->close();
    g_goOn.release();
    QTRY_VERIFY_WITH_TIMEOUT(button("pushButton")->isEnabled(), 60000);

    QCOMPARE(testsupport::readCopy(dir.filePath(QStringLiteral("first_adjusted.txt"))), kCleanCopy);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name),
             (QStringList{QStringLiteral("first.txt"), QStringLiteral("first_adjusted.txt"),
                          QStringLiteral("second.txt"), QStringLiteral("third.txt")}));
}

void TestMainWindow::aCopyIsNotCorrectedAgain_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("expectedStatus");

    QTest::newRow("yes") << int(QMessageBox::Yes) << "Created file %1";
    QTest::newRow("no") << int(QMessageBox::No) << "File adjustment aborted";
    // No is the default: one key never corrects a copy twice.
    QTest::newRow("return") << int(Qt::Key_Return) << "File adjustment aborted";
}

// A copy picked by mistake is corrected again only when the user says so,
// asked as the header question is.
void TestMainWindow::aCopyIsNotCorrectedAgain()
{
    QFETCH(int, answer);
    QFETCH(QString, expectedStatus);
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("quarnel_adjusted.txt"));
    const QString again = dir.filePath(QStringLiteral("quarnel_adjusted_adjusted.txt"));
    QVERIFY(testsupport::writeBytes(copy, kCleanCopy));

    Seen seen;
    DialogAnswerer answerer({chooseFile(&seen, copy), answerBox(&seen, answer)});
    QTest::mouseClick(button("pushButton"), Qt::LeftButton);
    QVERIFY(runEnded(button("pushButton"), answerer));
    QCOMPARE(answerer.unanswered(), 0);
    QCOMPARE(seen.dialogs.value(1),
             warningBox(QStringLiteral("Input File %1 looks like an adjusted copy: its temperatures are corrected "
                                       "already.<br><br>Do you want to correct them again?")
                            .arg(QDir::toNativeSeparators(copy).toHtmlEscaped())));
    QCOMPARE(status()->text(), expectedStatus.arg(QDir::toNativeSeparators(again)));
    QCOMPARE(QFileInfo::exists(again), answer == QMessageBox::Yes);
    QCOMPARE(readBytes(copy), kCleanCopy);
}

#include "tst_mainwindow.moc"
