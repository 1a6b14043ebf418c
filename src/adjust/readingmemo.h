// Remembers the corrected, printed value of readings already seen, so that
// a common reading is read and printed once.

#ifndef QUARNEL_READINGMEMO_H
#define QUARNEL_READINGMEMO_H

#include <QtAlgorithms>
#include <QtEndian>

#include <cstdint>
#include <vector>

namespace quarnel {

// Remembers the printed corrected value of readings already seen, keyed by
// their exact bytes: a log holds few distinct readings, and reading and
// printing them is most of the work of a data line. A fixed table, so its
// memory is bounded; exact, since it only keeps readings of at most eight
// ASCII characters, whose value cannot depend on the log's encoding, and
// values printed in at most seven. Each reading has a set of four places,
// taken in turn: readings as a lab's stations give them (thousands of
// two-decimal values) seldom push each other out, as they would with one
// place each. A set is one cache line, and the table (256 KiB) stays in the
// processor's second-level cache: a line's lookup waits for memory far less.
class ReadingMemo
{
public:
    ReadingMemo() : m_sets(kSets), m_nextWay(kSets, 0) {}

    // The printed value remembered for the reading [begin, end), or null.
    // The bytes up to `readable` (at or after `end`) may be looked at too,
    // which spares the reading's bytes being gathered one by one.
    const char *find(const char *begin, const char *end, const char *readable, int *length) const;
    void remember(const char *begin, const char *end, const char *printed, int length);

private:
    static constexpr int kSetBits = 12;
    static constexpr int kSets = 1 << kSetBits;
    static constexpr int kWays = 4;
    // A printed value of up to seven characters, its length in the last byte.
    static constexpr int kLongestValue = 7;
    struct alignas(64) Set
    {
        std::uint64_t keys[kWays] = {}; // the readings' bytes; 0 for an empty place
        char values[kWays][8] = {};
    };
    static bool keyOf(const char *begin, const char *end, const char *readable, std::uint64_t *key);
    static std::size_t setOf(std::uint64_t key) { return std::size_t((key * 0x9e3779b97f4a7c15u) >> (64 - kSetBits)); }

    std::vector<Set> m_sets;
    std::vector<std::uint8_t> m_nextWay; // of each set, the place taken next
};

inline bool ReadingMemo::keyOf(const char *begin, const char *end, const char *readable,
                               std::uint64_t *key)
{
    const std::size_t size = std::size_t(end - begin);
    if (size == 0 || size > sizeof *key)
        return false;
    const std::uint64_t used = size == 8 ? ~std::uint64_t(0) : (std::uint64_t(1) << (8 * size)) - 1;
    std::uint64_t bytes = 0;
    if (readable - begin >= 8) {
        bytes = qFromLittleEndian<quint64>(begin) & used;
    } else {
        for (std::size_t i = 0; i < size; ++i)
            bytes |= std::uint64_t(static_cast<unsigned char>(begin[i])) << (8 * i);
    }
    // Only ASCII, and no NUL among the reading's own bytes (the rest of the
    // word is zero): NUL would make keys of different lengths alike.
    constexpr std::uint64_t kLow7 = 0x7f7f7f7f7f7f7f7fu;
    const std::uint64_t nonZero = ((bytes & kLow7) + kLow7) | bytes; // high bit: byte != 0
    if ((bytes & ~kLow7) != 0 || ((nonZero | kLow7) & used) != used)
        return false;
    *key = bytes;
    return true;
}

inline const char *ReadingMemo::find(const char *begin, const char *end, const char *readable,
                                     int *length) const
{
    std::uint64_t key;
    if (!keyOf(begin, end, readable, &key))
        return nullptr;
    const Set &set = m_sets[setOf(key)];
    // All four compared without a branch for each: which place holds a
    // reading is as random as the readings are, and a guess wrong at every
    // other line costs more than the comparisons.
    const unsigned found = unsigned(set.keys[0] == key) | unsigned(set.keys[1] == key) << 1
                           | unsigned(set.keys[2] == key) << 2 | unsigned(set.keys[3] == key) << 3;
    if (found == 0)
        return nullptr;
    const char *const value = set.values[qCountTrailingZeroBits(found)];
    *length = value[kLongestValue];
    return value;
}

} // namespace quarnel

#endif
