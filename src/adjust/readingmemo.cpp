// Remembers the corrected, printed value of readings already seen, so that
// a common reading is read and printed once.

#include "readingmemo.h"

#include <cstring>

namespace quarnel {

void ReadingMemo::remember(const char *begin, const char *end, const char *printed, int length)
{
    std::uint64_t key;
    if (length > kLongestValue || !keyOf(begin, end, end, &key))
        return;
    const std::size_t index = setOf(key);
    const int way = m_nextWay[index];
    m_nextWay[index] = std::uint8_t((way + 1) % kWays);
    Set &set = m_sets[index];
    set.keys[way] = key;
    std::memcpy(set.values[way], printed, std::size_t(length));
    set.values[way][kLongestValue] = char(length);
}

} // namespace quarnel
