// The main window: the two buttons, the status line, and a run's outcome
// shown in it.

#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "adjustmentrun.h"
#include "announcement.h"
#include "backgroundrun.h"
#include "problembox.h"
#include "runsummary.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace {

const char kFailureStyle[] = "color: rgb(255, 0, 0);";
const char kSuccessStyle[] = "color: rgb(122, 184, 0);";

// A run shorter than this ends without a word of progress.
constexpr int kFirstProgressMs = 500;
constexpr int kProgressEveryMs = 250;

QString startDirectory()
{
#ifdef Q_OS_WIN
    return QStringLiteral("C:/");
#else
    return QDir::homePath();
#endif
}

// "12.3 MB" and the like, for a log whose size is not known.
QString bytesText(qint64 bytes)
{
    if (bytes < 1000 * 1000)
        return QStringLiteral("%1 kB").arg(bytes / 1000);
    if (bytes < qint64(1000) * 1000 * 1000)
        return QStringLiteral("%1 MB").arg(QString::number(double(bytes) / 1e6, 'f', 1));
    return QStringLiteral("%1 GB").arg(QString::number(double(bytes) / 1e9, 'f', 1));
}

// The local files among dropped data, in the order they were given.
QStringList droppedFiles(const QMimeData *data)
{
    QStringList files;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile())
            files << url.toLocalFile();
    }
    return files;
}

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent),
      ui(new Ui::MainWindow),
      m_run(new BackgroundRun(this)),
      m_progress(new QTimer(this))
{
    ui->setupUi(this);
    // After the form, so that its placeholder title is never shown.
    setWindowTitle(QStringLiteral("QuarnelAdjuster"));
    connect(m_progress, &QTimer::timeout, this, &MainWindow::showProgress);
    connect(m_run, &BackgroundRun::finished, this, &MainWindow::runFinished);
    // Nothing is said to go on behind a question.
    connect(m_run, &BackgroundRun::questionShown, this, &MainWindow::showProgress);
    prepareAnnouncements(ui->label);
    setAcceptDrops(true);
}

MainWindow::~MainWindow()
{
    // A run still going is stopped before the widgets it reports to go.
    delete m_run;
    delete ui;
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (m_run->isRunning())
        m_run->stop();
    QMainWindow::closeEvent(event);
}

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && m_run->isRunning()) {
        m_run->stop();
        return;
    }
    // A button of the window takes Space only; in a dialog it takes Return
    // too, and so it does here, as Windows users expect.
    auto *focused = qobject_cast<QPushButton *>(focusWidget());
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && focused
        && event->modifiers() == Qt::NoModifier) {
        focused->click();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void MainWindow::on_pushButton_clicked()
{
    // A click that reaches a run in progress starts nothing.
    if (m_run->isRunning())
        return;
    ui->label->setStatus(QString());
    const QStringList inputPaths = QFileDialog::getOpenFileNames(
        this, QStringLiteral("Select file to adjust"), startDirectory(), QStringLiteral("Data (*.txt)"));
    startRun(inputPaths);
}

void MainWindow::adjustLogs(const QStringList &inputPaths)
{
    if (m_run->isRunning() || inputPaths.isEmpty())
        return;
    ui->label->setStatus(QString());
    startRun(inputPaths);
}

void MainWindow::startRun(const QStringList &inputPaths)
{
    if (inputPaths.isEmpty())
        return;
    // The window goes on serving its events while the logs are copied; the
    // button rests until it is done.
    ui->pushButton->setEnabled(false);
    setCursor(Qt::BusyCursor);
    m_styleBeforeRun = ui->label->styleSheet();
    m_progress->start(kFirstProgressMs);
    m_run->start(inputPaths);
}

// Files dragged from a file manager start the same run as picking them.
void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if (!m_run->isRunning() && !droppedFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    event->acceptProposedAction();
    adjustLogs(droppedFiles(event->mimeData()));
}

void MainWindow::showProgress()
{
    m_progress->setInterval(kProgressEveryMs);
    ui->label->setStyleSheet(QString());
    // Work is said to go on only while a log is read: not before, nor
    // behind a question, which waits for the user.
    if (!m_run->readingStarted() || m_run->isAsking()) {
        ui->label->setStatus(QString());
        return;
    }
    const qint64 total = m_run->totalBytes();
    const qint64 read = m_run->bytesRead();
    const QString done =
        total >= 0 ? QStringLiteral("%1 %").arg(total > 0 ? std::min<qint64>(read * 100 / total, 99) : 0)
                   : bytesText(read) + QStringLiteral(" read");
    const QString which = m_run->logs().size() == 1
                              ? QStringLiteral("Adjusting\u2026 ")
                              : QStringLiteral("Adjusting %1 of %2\u2026 ").arg(m_run->current() + 1).arg(m_run->logs().size());
    // Not announced, and not reached with Tab, so that a screen reader is
    // not made to read it four times a second; it reads the status bar on
    // request.
    ui->label->setStatus(which + done, QString(), false);
}

void MainWindow::runFinished()
{
    m_progress->stop();
    unsetCursor();
    ui->pushButton->setEnabled(true);
    // Disabled, it gave its focus away, to About: a Space then would open
    // About instead of starting the next run.
    ui->pushButton->setFocus(Qt::OtherFocusReason);
    if (m_run->logs().size() == 1)
        finishOneLog(m_run->outcomes().front());
    else
        finishSeveralLogs();
}

void MainWindow::finishOneLog(const quarnel::RunOutcome &outcome)
{
    const QString text = outcomeText(outcome);
    if (text.isEmpty()) {
        // Ended without a word, as though it never began.
        ui->label->setStatus(QString());
        ui->label->setStyleSheet(m_styleBeforeRun);
        return;
    }
    const bool success = isCorrectedCopy(outcome);
    showOutcome(text, QDir::toNativeSeparators(outcome.outputPath), success ? kSuccessStyle : kFailureStyle);
    if (outcome.result == quarnel::RunResult::Created && !success)
        warnOfUncorrected(outcome);
}

// Sums up the logs' outcomes, and lists those that need a look.
void MainWindow::finishSeveralLogs()
{
    const RunSummary summary = summarize(m_run->logs(), m_run->outcomes());
    showOutcome(summary.text, QString(), summary.success ? kSuccessStyle : kFailureStyle);
    if (!summary.problems.isEmpty())
        showProblems(this, summary.problems);
}

// The copy is made but not wholly corrected: a box says so, and why.
void MainWindow::warnOfUncorrected(const quarnel::RunOutcome &outcome)
{
    const QString uncorrected = quarnel::uncorrectedText(outcome);
    const QString copy = QDir::toNativeSeparators(outcome.outputPath);
    const QString why = QStringLiteral("A reading that is not a number with a decimal point (a decimal comma, "
                                       "an empty field, letters), or a data line with fewer than three fields, "
                                       "is copied as it is.");
    auto *box = new QMessageBox(QMessageBox::Warning, tr("Warning"),
                                QStringLiteral("Created file %1, but %2.<br><br>").arg(copy.toHtmlEscaped(), uncorrected)
                                    + why,
                                QMessageBox::Ok);
    // Shown without waiting, the box is read out by a screen reader from
    // its description, as the questions, which wait, are from their text.
    box->setAccessibleDescription(QStringLiteral("Created file %1, but %2. ").arg(copy, uncorrected) + why);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}

// The final status of a run, on screen and said at once by screen readers,
// wherever the focus is.
void MainWindow::showOutcome(const QString &text, const QString &path, const char *style)
{
    ui->label->setStatus(text, path);
    ui->label->setStyleSheet(QLatin1String(style));
    announce(ui->label, text);
}

void MainWindow::on_pushButton_2_clicked()
{
    // Modal by default, parentless, and released once closed; the slot
    // returns while it is on screen.
    auto *box = new QMessageBox;
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(tr("About"));
    box->setIcon(QMessageBox::Information);
    const QString year = QDate::currentDate().toString(QStringLiteral("yyyy"));
    box->setText(QString::fromUtf8("<b>Quarnel Adjuster</b><br><br>Copyright \xc2\xa9 2015 - ") + year
                 + QString::fromUtf8(" The QuarnelAdjuster authors"));
    box->setInformativeText(QStringLiteral(
        "This Application corrects temperature and precipitation data in 'quarnel.txt' files "
        "recorded with Halcyra system. It creates a corrected copy of the file with the "
        "filename suffix '_adjusted'.\n\nThis is intended for 'quarnel.txt' files recorded "
        "with Halcyra devices with Pellomar software version 3.2.6 and older."));
    box->show();
}
