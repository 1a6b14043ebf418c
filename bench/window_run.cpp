// The window's own run, as a user starts it: a real click, the real file
// dialog and warning boxes answered, the run on its thread. Prints, for each
// round, how long the run took from the click to its status, the longest
// pause of the window's event loop meanwhile, and the status.
//   window_run LOG [ROUNDS]
// The per-line debug messages are on as the program has them; turn them off
// with QT_LOGGING_RULES="quarnel.lines.debug=false".

#include "dialoganswerer.h"
#include "mainwindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: window_run LOG [ROUNDS]\n");
        return 2;
    }
    const QString path = QFileInfo(QFile::decodeName(argv[1])).absoluteFilePath();
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 1;
    MainWindow window;
    window.show();
    auto *select = window.findChild<QPushButton *>(QStringLiteral("pushButton"));
    auto *status = window.findChild<QLabel *>(QStringLiteral("label"));
    const DialogAnswerer::Answer chooseLog = [path](QWidget *dialog) { typeFileName(dialog, path); };
    // Yes to replacing the copy, OK to a word on readings left uncorrected.
    const DialogAnswerer::Answer yes = [](QWidget *box) {
        auto *message = qobject_cast<QMessageBox *>(box);
        QAbstractButton *button = message->button(QMessageBox::Yes);
        (button ? button : message->button(QMessageBox::Ok))->click();
    };

    for (int round = 0; round < rounds; ++round) {
        DialogAnswerer answerer({chooseLog, yes, yes, yes});
        QElapsedTimer clock;
        qint64 lastTick = 0, longestPause = 0;
        QTimer ticker;
        ticker.setInterval(10);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            longestPause = std::max(longestPause, now - lastTick);
            lastTick = now;
        });
        clock.start();
        ticker.start();
        QTest::mouseClick(select, Qt::LeftButton);
        waitUntilEnabled(select);
        const qint64 took = clock.elapsed();
        std::printf("%lld %lld %s\n", static_cast<long long>(took), static_cast<long long>(longestPause),
                    qPrintable(status->text()));
        std::fflush(stdout);
        // Any box that followed the run.
        for (int i = 0; i < 20 && QApplication::activeModalWidget(); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return 0;
}
