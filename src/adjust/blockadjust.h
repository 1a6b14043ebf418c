// The fast path for many lines at once: splits a block of a log into lines
// with vector instructions and writes each line's adjusted text.

#ifndef QUARNEL_BLOCKADJUST_H
#define QUARNEL_BLOCKADJUST_H

#include "linerule.h"

#include <QByteArray>

namespace quarnel {

// The vector instructions a block's lines can be found with.
enum class VectorInstructions {
    None, // one search after another, byte by byte in effect
    Sse2, // 16 bytes at a time: every x86-64 processor
    Avx2, // 32 bytes at a time, where the processor has them
};

// The widest of them this processor and this build have.
VectorInstructions bestVectorInstructions();

// Adjusts the lines of a block (whole lines as the log has them, carriage
// returns and all; the last may lack its line feed) into `out`, which it
// resizes to what it holds, each ending as `ends` says, and returns the
// block's tally. Carriage returns in a line may be moved.
LineTally adjustBlock(char *begin, char *end, const TextEncoding &encoding, ReadingMemo &memo,
                      QByteArray &out, LineEnds ends = LineEnds::LineFeed);

// The same with the given instructions, which the processor must have;
// the tests hold each to the same bytes.
LineTally adjustBlock(char *begin, char *end, const TextEncoding &encoding, ReadingMemo &memo,
                      QByteArray &out, VectorInstructions instructions, LineEnds ends = LineEnds::LineFeed);

// Finds the lines of a block and their shapes as adjustBlock() does, and
// only sums up their lengths and where their tabs are: what finding the
// lines costs by itself, for the benchmarks. Carriage returns in a line may
// be moved.
qint64 sumOfLineShapes(char *begin, char *end, VectorInstructions instructions);

} // namespace quarnel

#endif
