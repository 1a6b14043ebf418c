// The window program's start: the application, its icon, and the window.

#include "displayscaling.h"
#include "mainwindow.h"
#include "startoptions.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char *argv[])
{
    enableDisplayScaling();
    QApplication app(argc, argv);
    applyStartOptions(QCoreApplication::arguments());
    // Every window without an icon of its own shows this one, message boxes included.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/quarnelAdjuster_Icon.ico")));
    MainWindow window;
    window.show();
    return app.exec();
}
