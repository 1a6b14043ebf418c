// The main window: the two buttons, the status line, and a run's outcome
// shown in it.

#ifndef QUARNEL_MAINWINDOW_H
#define QUARNEL_MAINWINDOW_H

#include "adjustmentrun.h"

#include <QMainWindow>
#include <QStringList>

class BackgroundRun;
class QTimer;

namespace Ui {
class MainWindow;
}

// The program's one window: a button that adjusts a log, an About button, a
// line about the devices the tool is for, and the status of the last run.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Adjusts the logs at `inputPaths` one after another, as though they
    // were picked in the file dialog (given on the command line, say);
    // nothing while a run goes on.
    void adjustLogs(const QStringList &inputPaths);

protected:
    // Closing the window stops a run in progress, which then leaves no copy.
    void closeEvent(QCloseEvent *event) override;
    // Escape stops a run as closing does; Return and Enter press the focused
    // button, as on Windows.
    void keyPressEvent(QKeyEvent *event) override;
    // Logs dropped on the window are adjusted as though picked.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private slots:
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();

private:
    void showProgress();
    void startRun(const QStringList &inputPaths);
    void runFinished();
    void finishOneLog(const quarnel::RunOutcome &outcome);
    void finishSeveralLogs();
    void warnOfUncorrected(const quarnel::RunOutcome &outcome);
    void showOutcome(const QString &text, const QString &path, const char *style);

    Ui::MainWindow *ui;
    BackgroundRun *m_run;
    QTimer *m_progress;
    QString m_styleBeforeRun; // the status's style, kept when a run ends silently
};

#endif
