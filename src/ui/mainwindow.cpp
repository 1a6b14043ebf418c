#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "adjustmentrun.h"
#include "warningquestions.h"

#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

namespace {

const char kFailureStyle[] = "color: rgb(255, 0, 0);";
const char kSuccessStyle[] = "color: rgb(122, 184, 0);";

QString startDirectory()
{
#ifdef Q_OS_WIN
    return QStringLiteral("C:/");
#else
    return QDir::homePath();
#endif
}

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent), ui(new Ui::MainWindow)
{
    ui->setupUi(this);
    // After the form, so that its placeholder title is never shown.
    setWindowTitle(QStringLiteral("QuarnelAdjuster"));
}

MainWindow::~MainWindow()
{
    delete ui;
}

void MainWindow::on_pushButton_clicked()
{
    ui->label->setText(QString());
    const QString inputPath = QFileDialog::getOpenFileName(
        this, QStringLiteral("Select file to adjust"), startDirectory(),
        QStringLiteral("Data (*.txt)"));
    if (inputPath.isEmpty())
        return;

    WarningQuestions questions;
    const quarnel::RunOutcome outcome = quarnel::adjustLog(inputPath, questions);
    if (outcome.result == quarnel::RunResult::OverwriteDeclined)
        return;
    ui->label->setText(quarnel::statusText(outcome));
    ui->label->setStyleSheet(QLatin1String(
        outcome.result == quarnel::RunResult::Created ? kSuccessStyle : kFailureStyle));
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
