// The line rule over arbitrary bytes: the fast byte form, the QString form
// and the form for lines read in pieces, against the plain reference; and
// the same bytes taken as a block of lines, adjusted with each set of vector
// instructions the machine has.

#include "blockadjust.h"
#include "linerule.h"
#include "linescanner.h"
#include "reference.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void mismatch(const char *form, const QByteArray &line, const QByteArray &got, const QByteArray &expected)
{
    std::fprintf(stderr, "%s of line %s:\n  got      %s\n  expected %s\n", form,
                 line.toHex().constData(), got.toHex().constData(), expected.toHex().constData());
    std::abort();
}

// The text a plan says to write, put together from the whole line.
QByteArray planned(const quarnel::LinePlan &plan, const QByteArray &line)
{
    if (!plan.rewritten)
        return line + '\n';
    return line.left(int(plan.keptPrefix)) + plan.value
           + line.mid(int(plan.suffixBegin), int(plan.suffixEnd - plan.suffixBegin)) + '\n';
}

} // namespace

// The reference reads text as a stream does, in the locale's encoding:
// UTF-8 here, as the fast code is given.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    quarnel::useUtf8AsSystemEncoding();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    // The first byte says where the pieces of the line end.
    const unsigned pieceSize = 1 + data[0] % 16;
    const QByteArray line(reinterpret_cast<const char *>(data) + 1, int(size - 1));
    const QByteArray expected = reference::adjustLine(line);
    const quarnel::TextEncoding utf8 = quarnel::TextEncoding::utf8();

    QByteArray fast;
    const bool leftUncorrected = quarnel::appendAdjustedLine(line.constData(), line.constData() + line.size(), utf8, fast);
    if (fast != expected)
        mismatch("writeAdjustedLine", line, fast, expected);
    if (leftUncorrected != reference::lineLeftUncorrected(line))
        mismatch("writeAdjustedLine's count of readings left uncorrected", line, fast, expected);

    // The memo lives on from input to input, as it does through a log.
    static quarnel::ReadingMemo memo;
    QByteArray remembered(line.size() + quarnel::kMaxLineGrowth, Qt::Uninitialized);
    remembered.resize(int(quarnel::writeAdjustedLine(line.constData(), line.constData() + line.size(), utf8,
                                                     remembered.data(), &memo)
                          - remembered.constData()));
    if (remembered != expected)
        mismatch("writeAdjustedLine with a memo", line, remembered, expected);

    if (!line.isEmpty()) {
        quarnel::LineScanner scanner(utf8);
        for (int at = 0; at < line.size(); at += int(pieceSize))
            scanner.feed(line.constData() + at, line.constData() + std::min(line.size(), at + int(pieceSize)));
        const quarnel::LinePlan plan = scanner.finish();
        const QByteArray pieces = planned(plan, line);
        if (pieces != expected)
            mismatch("LineScanner", line, pieces, expected);
        if (plan.uncorrected != reference::lineLeftUncorrected(line))
            mismatch("LineScanner's count of readings left uncorrected", line, pieces, expected);
    }

    // The bytes as a block of lines, cut at line feeds, carriage returns no
    // part of any line's text.
    QByteArray lineByLine;
    const QList<QByteArray> blockLines = line.split('\n');
    reference::LogCopy tally;
    for (int i = 0; i < blockLines.size(); ++i) {
        QByteArray bytes = blockLines.at(i);
        lineByLine += reference::adjustLogLine(bytes);
        const QString text = reference::streamText(bytes, true);
        bytes.replace('\r', QByteArray());
        if (reference::leftUncorrected(text, bytes))
            tally.count(i);
    }
    static quarnel::ReadingMemo blockMemos[3];
    for (const auto instructions : {quarnel::VectorInstructions::None, quarnel::VectorInstructions::Sse2,
                                    quarnel::VectorInstructions::Avx2}) {
        if (instructions > quarnel::bestVectorInstructions())
            continue;
        QByteArray block = line;
        QByteArray out;
        const quarnel::LineTally counted = quarnel::adjustBlock(block.data(), block.data() + block.size(), utf8,
                                                                 blockMemos[int(instructions)], out, instructions);
        if (out != lineByLine)
            mismatch("adjustBlock", line, out, lineByLine);
        if (counted.uncorrected != tally.uncorrected
            || (tally.uncorrected > 0 && counted.firstUncorrected + 1 != tally.firstUncorrectedLine))
            mismatch("adjustBlock's count of readings left uncorrected", line, out, lineByLine);
        // With Windows' line endings: the same, a carriage return before each line feed.
        block = line;
        quarnel::adjustBlock(block.data(), block.data() + block.size(), utf8, blockMemos[int(instructions)], out,
                             instructions, quarnel::LineEnds::CarriageReturnLineFeed);
        if (out != QByteArray(lineByLine).replace("\n", "\r\n"))
            mismatch("adjustBlock with CR LF", line, out, QByteArray(lineByLine).replace("\n", "\r\n"));
    }

    return 0;
}
