// The file-level run over arbitrary files, with tiny buffers, against the
// reference built from the line reference; the input must stay as it was.

#include "adjustmentrun.h"
#include "reference.h"
#include "textencoding.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Runs each fuzz input through adjustLog and compares the result with reference::adjustLog. The
// first byte picks the line buffer and the rest is written as the log. The run must report
// Created, and its copy must equal the reference copy byte for byte. Its count of uncorrected
// readings, and its first such line, must match, and the input file must stay unchanged. Answers
// agrees to every question and counts the header ones, which must be one exactly when the
// reference asks one.
class Answers : public quarnel::RunDelegate
{
public:
    int headerQuestions = 0;
    bool replaceExistingCopy(const QString &) override { return true; }
    bool adjustUnrecognisedFile(const QString &) override
    {
        ++headerQuestions;
        return true;
    }
};

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void fail(const char *what, const QByteArray &file)
{
    // The log is printed in hex, so any input, whatever its bytes, can be rebuilt from the
    // message.
    std::fprintf(stderr, "%s for the log %s\n", what, file.toHex().constData());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    quarnel::useUtf8AsSystemEncoding();
    QLoggingCategory::setFilterRules(QStringLiteral("quarnel.lines.debug=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Made once and kept for every input, which each overwrites the same file name in it.
    static QTemporaryDir dir(QStringLiteral("/dev/shm/quarnel-fuzz-XXXXXX"));
    if (size < 1 || !dir.isValid())
        return 0;
    // The first byte sets the buffer: from 4 bytes, the least there is, up.
    quarnel::RunLimits limits;
    // data[0] % 61 spans 0 to 60, so the buffer is 4 to 64 bytes; a first byte of 200 gives 4 + 17
    // = 21.
    limits.lineBuffer = 4 + data[0] % 61;
    limits.wholeLine = 1 << 16;
    const QByteArray file(reinterpret_cast<const char *>(data) + 1, int(size - 1));
    const QString input = dir.filePath(QStringLiteral("quarnel.txt"));
    QFile::remove(input);
    QFile out(input);
    if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size())
        return 0;
    out.close();

    Answers answers;
    const quarnel::RunOutcome outcome = quarnel::adjustLog(input, answers, limits);
    const reference::LogCopy expected = reference::adjustLog(file);

    if (outcome.result != quarnel::RunResult::Created)
        fail("the run failed", file);
    if (readAll(outcome.outputPath) != expected.copy)
        fail("the copy differs", file);
    // The first line is compared only when the reference found uncorrected readings.
    if (outcome.uncorrectedReadings != expected.uncorrected
        || (expected.uncorrected > 0 && outcome.firstUncorrectedLine != expected.firstUncorrectedLine))
        fail("the readings left uncorrected differ", file);
    if (answers.headerQuestions != (expected.headerQuestion ? 1 : 0))
        fail("the header question differs", file);
    if (readAll(input) != file)
        fail("the input changed", file);
    return 0;
}
