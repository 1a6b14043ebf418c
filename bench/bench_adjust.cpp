// Google Benchmark of the line rule per kind of line, and of the window's
// whole adjustment run on a log named by QUARNEL_BENCH_LOG, driven headless
// through the real button and file dialog. Run with stderr sent to /dev/null:
// the window sends every written line to the debug channel.

#include "dialoganswerer.h"
#include "linerule.h"
#include "mainwindow.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

void adjustOneLine(benchmark::State &state, const char *line)
{
    const QByteArray input(line);
    std::vector<char> out(std::size_t(input.size() + quarnel::kMaxLineGrowth));
    const quarnel::TextEncoding codec = quarnel::TextEncoding::system();
    for (auto _ : state) {
        char *end = quarnel::writeAdjustedLine(input.constData(), input.constData() + input.size(),
                                               codec, out.data());
        benchmark::DoNotOptimize(end);
    }
    state.SetBytesProcessed(state.iterations() * input.size());
}

void BM_DataLine(benchmark::State &state) { adjustOneLine(state, "2015-10-27 10:00:00\t20.5\t54.9\t1013.0"); }
void BM_NanLine(benchmark::State &state) { adjustOneLine(state, "2015-10-27 10:00:00\tnan\t54.9\t1013.0"); }
void BM_PassthroughLine(benchmark::State &state) { adjustOneLine(state, "Date Time\tTemperature\tHumidity\tPressure"); }
void BM_MonitoringLine(benchmark::State &state) { adjustOneLine(state, "2015-10-27 10:00:00 monitoring restarted\tsensor 2"); }

// The same data line through the QString form of the rule.
void BM_DataLineAsText(benchmark::State &state)
{
    const QString line = QStringLiteral("2015-10-27 10:00:00\t20.5\t54.9\t1013.0");
    for (auto _ : state) {
        QString adjusted = quarnel::adjustLine(line);
        benchmark::DoNotOptimize(adjusted);
    }
}

BENCHMARK(BM_DataLine);
BENCHMARK(BM_DataLineAsText);
BENCHMARK(BM_NanLine);
BENCHMARK(BM_PassthroughLine);
BENCHMARK(BM_MonitoringLine);

void BM_WindowRun(benchmark::State &state)
{
    const char *log = std::getenv("QUARNEL_BENCH_LOG");
    if (!log) {
        state.SkipWithError("set QUARNEL_BENCH_LOG to a condition log");
        return;
    }
    const QString path = QFile::decodeName(log);
    MainWindow window;
    window.show();
    auto *button = window.findChild<QPushButton *>(QStringLiteral("pushButton"));
    const DialogAnswerer::Answer chooseLog = [path](QWidget *dialog) { typeFileName(dialog, path); };
    const DialogAnswerer::Answer replace = [](QWidget *box) {
        qobject_cast<QMessageBox *>(box)->button(QMessageBox::Yes)->click();
    };
    for (auto _ : state) {
        state.PauseTiming();
        QList<DialogAnswerer::Answer> answers = {chooseLog};
        if (QFile::exists(path.left(path.size() - 4) + QLatin1String("_adjusted.txt")))
            answers << replace;
        DialogAnswerer answerer(answers);
        state.ResumeTiming();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
}

BENCHMARK(BM_WindowRun)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
