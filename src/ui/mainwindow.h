#ifndef QUARNEL_MAINWINDOW_H
#define QUARNEL_MAINWINDOW_H

#include <QMainWindow>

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

private slots:
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();

private:
    Ui::MainWindow *ui;
};

#endif
