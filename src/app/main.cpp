// The window program's start: the application, its icon, and the window.

#include "displayscaling.h"
#include "mainwindow.h"
#include "startoptions.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>

int main(int argc, char *argv[])
{
    enableDisplayScaling();
    QApplication app(argc, argv);
    const QStringList logs = applyStartOptions(QCoreApplication::arguments());
    // Every window without an icon of its own shows this one, message boxes included.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/quarnelAdjuster_Icon.ico")));
    MainWindow window;
    window.show();
    // Logs given to the program are adjusted once the window is up.
    if (!logs.isEmpty())
        QTimer::singleShot(0, &window, [&window, logs] { window.adjustLogs(logs); });
    return app.exec();
}
