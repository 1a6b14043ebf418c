// The fast path for many lines at once: splits a block of a log into lines
// with vector instructions and writes each line's adjusted text.

#include "blockadjust.h"

#include "logreader.h"

#include <QtAlgorithms>

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__)) && defined(__SSE2__)
#include <immintrin.h>
#define QUARNEL_X86_VECTORS 1
#define QUARNEL_TARGET_AVX2 __attribute__((target("avx2")))
#endif

// Most log lines are shorter than 64 bytes. Looking at the 64 bytes that
// begin a line, with a handful of vector instructions, finds its end, its
// tabs and whether it may say "monitoring" at once and without a branch that
// depends on the data, where searching for each in turn takes five calls of
// memchr. A longer line, and the last few of a block, are searched.
//
// The splitting hands each line's shape to a sink: the adjustment of the
// block, or a sum for the benchmark of the splitting alone. Being templates,
// the sink's work becomes part of each loop, which matters at tens of
// nanoseconds a line.

namespace quarnel {

namespace {

constexpr std::ptrdiff_t kWindow = 64;

// Where the bytes the line rule looks for stand among the 64 bytes that
// begin a line: bit i for byte i.
struct WindowBits
{
    std::uint64_t lineFeeds;
    std::uint64_t tabs;
    std::uint64_t carriageReturns;
    std::uint64_t ms;
};

Q_ALWAYS_INLINE int lowestBit(std::uint64_t bits)
{
    return int(qCountTrailingZeroBits(quint64(bits)));
}

// The position of the lowest bit of `bits` counted from `begin`, or `none`.
Q_ALWAYS_INLINE const char *atLowestBit(const char *begin, std::uint64_t bits, const char *none)
{
    return bits ? begin + lowestBit(bits) : none;
}

// The shape of the line at `line`, of any length, found by searching it,
// its carriage returns taken out (those that cut its reading noted in
// `cuts`); returns where the next line begins.
Q_NEVER_INLINE char *searchLine(char *line, char *end, LineShape *shape, ReadingCuts *cuts)
{
    auto *lineFeed = static_cast<char *>(std::memchr(line, '\n', std::size_t(end - line)));
    char *const stop = lineFeed ? lineFeed : end;
    *shape = shapeOfLine(line, dropCarriageReturns(line, stop, cuts));
    if (!cuts->empty())
        shape->cuts = cuts;
    return lineFeed ? lineFeed + 1 : end;
}

// Hands the line at `line`, of any length, to `sink` after searching it;
// returns where the next line begins. The sink is never handed on, so that
// its state can stay in registers (see splitWithSse2()).
template<class Sink>
Q_ALWAYS_INLINE char *splitSearched(char *line, char *end, Sink &sink)
{
    ReadingCuts cuts;
    LineShape shape;
    char *const next = searchLine(line, end, &shape, &cuts);
    sink.line(shape);
    return next;
}

// Hands the line at `line` to `sink`, from the bits of its window where the
// window holds its end; returns where the next line begins.
template<class Sink>
Q_ALWAYS_INLINE char *splitInWindow(char *line, const WindowBits &bits, char *end, Sink &sink)
{
    if (!bits.lineFeeds)
        return splitSearched(line, end, sink);
    const int length = lowestBit(bits.lineFeeds);
    const std::uint64_t inLine = (std::uint64_t(1) << length) - 1;
    char *const lineFeed = line + length;
    const std::uint64_t carriageReturns = bits.carriageReturns & inLine;
    // One right before the line feed is only a Windows line break; any
    // other must first be taken out of the text.
    if (carriageReturns != 0 && carriageReturns != std::uint64_t(1) << (length - 1))
        return splitSearched(line, end, sink);
    const char *const textEnd = carriageReturns ? lineFeed - 1 : lineFeed;
    std::uint64_t tabs = bits.tabs & inLine;
    const char *const tab1 = atLowestBit(line, tabs, textEnd);
    tabs &= tabs - 1;
    const char *const tab2 = atLowestBit(line, tabs, textEnd);
    tabs &= tabs - 1;
    const char *const tab3 = atLowestBit(line, tabs, textEnd);
    sink.line(LineShape{line, textEnd, {tab1, tab2, tab3}, (bits.ms & inLine) != 0});
    return lineFeed + 1;
}

template<class Sink>
void splitSearching(char *line, char *end, Sink &sink)
{
    Sink local = sink; // see splitWithSse2()
    while (line < end)
        line = splitSearched(line, end, local);
    sink = local;
}

#ifdef QUARNEL_X86_VECTORS
// The bits of the 64 bytes at `p` that equal `byte`, 16 at a time.
Q_ALWAYS_INLINE std::uint64_t sse2Bits(const __m128i part[4], char byte)
{
    const __m128i wanted = _mm_set1_epi8(byte);
    std::uint64_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(part[i], wanted)))) << (16 * i);
    return bits;
}

Q_ALWAYS_INLINE WindowBits sse2Window(const char *p)
{
    __m128i part[4];
    for (int i = 0; i < 4; ++i)
        part[i] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * i));
    return WindowBits{sse2Bits(part, '\n'), sse2Bits(part, '\t'), sse2Bits(part, '\r'), sse2Bits(part, 'm')};
}

template<class Sink>
void splitWithSse2(char *line, char *end, Sink &sink)
{
    // A copy of its own, whose state (where the next line goes) can stay in
    // registers: the sink's own may be reached through the bytes it writes,
    // as far as the compiler knows, and would be stored and loaded again
    // for every line.
    Sink local = sink;
    while (line < end) {
        line = end - line >= kWindow ? splitInWindow(line, sse2Window(line), end, local)
                                     : splitSearched(line, end, local);
    }
    sink = local;
}

// The same 32 at a time.
QUARNEL_TARGET_AVX2 Q_ALWAYS_INLINE std::uint64_t avx2Bits(__m256i low, __m256i high, char byte)
{
    const __m256i wanted = _mm256_set1_epi8(byte);
    return std::uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, wanted)))
           | std::uint64_t(std::uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, wanted)))) << 32;
}

QUARNEL_TARGET_AVX2 Q_ALWAYS_INLINE WindowBits avx2Window(const char *p)
{
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 32));
    return WindowBits{avx2Bits(low, high, '\n'), avx2Bits(low, high, '\t'), avx2Bits(low, high, '\r'),
                      avx2Bits(low, high, 'm')};
}

// Compiled for AVX2 as a whole, so that the window and the sink's work are
// one stretch of code.
template<class Sink>
QUARNEL_TARGET_AVX2 void splitWithAvx2(char *line, char *end, Sink &sink)
{
    Sink local = sink; // see splitWithSse2()
    while (line < end) {
        line = end - line >= kWindow ? splitInWindow(line, avx2Window(line), end, local)
                                     : splitSearched(line, end, local);
    }
    sink = local;
}
#endif

template<class Sink>
void split(char *begin, char *end, Sink &sink, VectorInstructions instructions)
{
    switch (instructions) {
#ifdef QUARNEL_X86_VECTORS
    case VectorInstructions::Avx2:
        splitWithAvx2(begin, end, sink);
        return;
    case VectorInstructions::Sse2:
        splitWithSse2(begin, end, sink);
        return;
#endif
    default:
        splitSearching(begin, end, sink);
        return;
    }
}

// Writes the adjusted lines of a block into its output, which it grows as
// needed; finish() leaves it holding just what was written. Copied, the
// copy goes on where it was.
class BlockAdjuster
{
public:
    BlockAdjuster(const TextEncoding &encoding, ReadingMemo &memo, QByteArray &out, LineEnds ends)
        : m_encoding(&encoding), m_memo(&memo), m_out(&out), m_at(out.data()), m_outEnd(m_at + out.size()),
          m_ends(ends)
    {
    }
    void finish() { m_out->resize(int(m_at - m_out->constData())); }

    Q_ALWAYS_INLINE void line(const LineShape &line)
    {
        const qint64 room = (line.end - line.begin) + kMaxLineGrowth;
        if (m_outEnd - m_at < room) {
            const qint64 used = m_at - m_out->constData();
            m_out->resize(int(std::max(used + room, qint64(m_out->size()) * 2)));
            m_at = m_out->data() + used;
            m_outEnd = m_out->data() + m_out->size();
        }
        bool leftUncorrected = false;
        m_at = writeAdjustedLine(line, *m_encoding, m_at, m_memo, &leftUncorrected, m_ends);
        if (Q_UNLIKELY(leftUncorrected))
            m_tally.leftUncorrected();
        ++m_tally.lines;
    }

    const LineTally &tally() const { return m_tally; }

private:
    const TextEncoding *m_encoding;
    ReadingMemo *m_memo;
    QByteArray *m_out;
    char *m_at;
    char *m_outEnd;
    LineEnds m_ends;
    LineTally m_tally;
};

// Sums up where the parts of each line are.
struct ShapeSum
{
    qint64 sum = 0;

    Q_ALWAYS_INLINE void line(const LineShape &line)
    {
        sum += (line.end - line.begin) + (line.tabs[0] - line.begin) + (line.tabs[1] - line.begin)
               + (line.tabs[2] - line.begin) + line.mayMentionMonitoring;
    }
};

} // namespace

VectorInstructions bestVectorInstructions()
{
#ifdef QUARNEL_X86_VECTORS
    static const VectorInstructions best =
        __builtin_cpu_supports("avx2") ? VectorInstructions::Avx2 : VectorInstructions::Sse2;
    return best;
#else
    return VectorInstructions::None;
#endif
}

LineTally adjustBlock(char *begin, char *end, const TextEncoding &encoding, ReadingMemo &memo,
                      QByteArray &out, LineEnds ends)
{
    return adjustBlock(begin, end, encoding, memo, out, bestVectorInstructions(), ends);
}

LineTally adjustBlock(char *begin, char *end, const TextEncoding &encoding, ReadingMemo &memo,
                      QByteArray &out, VectorInstructions instructions, LineEnds ends)
{
    // Adjusted lines are mostly shorter than the log's: room for the block
    // itself is nearly always enough.
    if (out.size() < (end - begin) + kMaxLineGrowth)
        out.resize(int((end - begin) + kMaxLineGrowth));
    BlockAdjuster adjuster(encoding, memo, out, ends);
    split(begin, end, adjuster, instructions);
    adjuster.finish();
    return adjuster.tally();
}

qint64 sumOfLineShapes(char *begin, char *end, VectorInstructions instructions)
{
    ShapeSum sum;
    split(begin, end, sum, instructions);
    return sum.sum;
}

} // namespace quarnel
