// Google Benchmark of the line rule per kind of line; of each stage of a run
// on the log named by QUARNEL_BENCH_LOG (reading and splitting it, correcting
// and printing its lines, writing the copy) and of the whole run; and of the
// window's adjustment run, driven headless through the real button and file
// dialog. Run with stderr sent to /dev/null: the window sends every written
// line to the debug channel.

#include "adjustmentrun.h"
#include "copywriter.h"
#include "dialoganswerer.h"
#include "linerule.h"
#include "blockadjust.h"
#include "logreader.h"
#include "mainwindow.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "reference.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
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

// The same data line through the rule in its plainest form, the tests'
// reference, on the toolkit's text (QString::split, toFloat, asprintf).
void BM_DataLineAsText(benchmark::State &state)
{
    const QByteArray bytes = "2015-10-27 10:00:00\t20.5\t54.9\t1013.0";
    const QString line = QString::fromLatin1(bytes);
    for (auto _ : state) {
        QByteArray adjusted = reference::lineOutput(line, bytes);
        benchmark::DoNotOptimize(adjusted);
    }
}

BENCHMARK(BM_DataLine);
BENCHMARK(BM_DataLineAsText);
BENCHMARK(BM_NanLine);
BENCHMARK(BM_PassthroughLine);
BENCHMARK(BM_MonitoringLine);

// The log named by QUARNEL_BENCH_LOG, read once.
const QByteArray &benchLog()
{
    static const QByteArray log = [] {
        QFile file(QFile::decodeName(qgetenv("QUARNEL_BENCH_LOG")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    return log;
}

// Reading: the log split into lines from memory, carriage returns dropped.
void BM_StageRead(benchmark::State &state)
{
    QByteArray log = benchLog();
    for (auto _ : state) {
        QBuffer buffer(&log);
        buffer.open(QIODevice::ReadOnly);
        quarnel::LogReader reader(buffer, quarnel::RunLimits().lineBuffer, quarnel::RunLimits().wholeLine);
        const char *begin = nullptr;
        const char *end = nullptr;
        qint64 lines = 0;
        while (reader.next(&begin, &end) == quarnel::LogReader::Next::Line)
            ++lines;
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(state.iterations() * log.size());
}

// Correcting and printing: the rule over lines already split and shaped,
// into a buffer.
void correctAndPrint(benchmark::State &state, bool withMemo)
{
    const QByteArray &log = benchLog();
    std::vector<quarnel::LineShape> lines;
    for (const char *p = log.constData(), *end = p + log.size(); p < end;) {
        const char *lineFeed = static_cast<const char *>(std::memchr(p, '\n', std::size_t(end - p)));
        const char *stop = lineFeed ? lineFeed : end;
        lines.push_back(quarnel::shapeOfLine(p, stop));
        p = stop + 1;
    }
    std::vector<char> out(1 << 20);
    const quarnel::TextEncoding encoding = quarnel::TextEncoding::system();
    for (auto _ : state) {
        quarnel::ReadingMemo memo;
        char *at = out.data();
        for (const auto &line : lines) {
            if (at + (line.end - line.begin) + quarnel::kMaxLineGrowth > out.data() + out.size())
                at = out.data();
            at = quarnel::writeAdjustedLine(line, encoding, at, withMemo ? &memo : nullptr);
        }
        benchmark::DoNotOptimize(at);
    }
    state.SetBytesProcessed(state.iterations() * log.size());
}
void BM_StageCorrectAndPrint(benchmark::State &state) { correctAndPrint(state, true); }
void BM_StageCorrectAndPrintWithoutMemo(benchmark::State &state) { correctAndPrint(state, false); }

// The log cut into blocks of whole lines of the run's size, as a run hands
// them to its threads.
std::vector<QByteArray> benchBlocks()
{
    const QByteArray &log = benchLog();
    std::vector<QByteArray> blocks;
    for (qint64 at = 0; at < log.size();) {
        qint64 stop = std::min<qint64>(at + quarnel::RunLimits().lineBuffer, log.size());
        while (stop < log.size() && log.at(int(stop - 1)) != '\n')
            --stop;
        blocks.push_back(log.mid(int(at), int(stop - at)));
        at = stop;
    }
    return blocks;
}

// Runs `work` on each block of the log, timing only the work: each block is
// first copied to the buffer it is worked on, which brings it into the
// processor's cache as reading it into the run's buffer does.
template<typename Work>
void overBlocks(benchmark::State &state, Work work)
{
    const std::vector<QByteArray> blocks = benchBlocks();
    QByteArray buffer(int(quarnel::RunLimits().lineBuffer), Qt::Uninitialized);
    for (auto _ : state) {
        for (const QByteArray &block : blocks) {
            state.PauseTiming();
            std::memcpy(buffer.data(), block.constData(), std::size_t(block.size()));
            state.ResumeTiming();
            work(buffer.data(), buffer.data() + block.size());
        }
    }
    state.SetBytesProcessed(state.iterations() * benchLog().size());
}

// Scanning: each line of each block found with its tabs, as a block's loop
// does it, with the vector instructions given by the argument.
void BM_StageScan(benchmark::State &state)
{
    const auto instructions = quarnel::VectorInstructions(state.range(0));
    if (instructions > quarnel::bestVectorInstructions()) {
        state.SkipWithError("this processor lacks these instructions");
        return;
    }
    qint64 sum = 0;
    overBlocks(state, [&](char *begin, char *end) { sum += quarnel::sumOfLineShapes(begin, end, instructions); });
    benchmark::DoNotOptimize(sum);
    state.SetLabel(instructions == quarnel::VectorInstructions::Avx2   ? "AVX2"
                   : instructions == quarnel::VectorInstructions::Sse2 ? "SSE2"
                                                                       : "memchr");
}

// Scanning, correcting and printing together, a block at a time, as each of
// the run's two threads does it.
void BM_StageAdjustBlocks(benchmark::State &state)
{
    const quarnel::TextEncoding encoding = quarnel::TextEncoding::system();
    quarnel::ReadingMemo memo;
    QByteArray out;
    overBlocks(state, [&](char *begin, char *end) { quarnel::adjustBlock(begin, end, encoding, memo, out); });
    benchmark::DoNotOptimize(out.constData());
}

// Writing: a copy of the log's size in the run's blocks, through QSaveFile,
// into a RAM disk where there is one.
void BM_StageWrite(benchmark::State &state)
{
    const QByteArray &log = benchLog();
    QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/quarnel-bench-XXXXXX")
                                                                : QDir::tempPath() + QStringLiteral("/quarnel-bench-XXXXXX"));
    for (auto _ : state) {
        QSaveFile file(dir.filePath(QStringLiteral("copy.txt")));
        file.open(QIODevice::WriteOnly | QIODevice::Text);
        quarnel::CopyWriter writer(file, quarnel::RunLimits().lineBuffer + quarnel::kMaxLineGrowth);
        for (qint64 at = 0; at < log.size(); at += 1 << 16)
            writer.append(log.constData() + at, std::min<qint64>(1 << 16, log.size() - at));
        writer.flush();
        file.commit();
    }
    state.SetBytesProcessed(state.iterations() * log.size());
}

// The whole run, as the batch command makes it, without starting a process.
void BM_WholeRun(benchmark::State &state)
{
    struct Replace : quarnel::RunDelegate
    {
        bool replaceExistingCopy(const QString &) override { return true; }
        bool adjustUnrecognisedFile(const QString &) override { return true; }
    } answers;
    QLoggingCategory::setFilterRules(QStringLiteral("quarnel.lines.debug=false"));
    for (auto _ : state)
        quarnel::adjustLog(QFile::decodeName(qgetenv("QUARNEL_BENCH_LOG")), answers);
    QLoggingCategory::setFilterRules(QString());
    state.SetBytesProcessed(state.iterations() * benchLog().size());
}

BENCHMARK(BM_StageScan)->Unit(benchmark::kMillisecond)->Arg(int(quarnel::VectorInstructions::None))
    ->Arg(int(quarnel::VectorInstructions::Sse2))->Arg(int(quarnel::VectorInstructions::Avx2));
BENCHMARK(BM_StageRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StageAdjustBlocks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StageCorrectAndPrint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StageCorrectAndPrintWithoutMemo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StageWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeRun)->Unit(benchmark::kMillisecond);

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
        waitUntilEnabled(button); // the run goes on on its own thread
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
