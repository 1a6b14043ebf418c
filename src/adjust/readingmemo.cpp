#include "readingmemo.h"

#include <cstring>

namespace quarnel {

void ReadingMemo::remember(const char *begin, const char *end, const char *printed, int length)
{
    std::uint64_t key;
    if (length > int(sizeof Slot::printed) || !keyOf(begin, end, end, &key))
        return;
    Slot &slot = m_slots[slotOf(key)];
    slot.key = key;
    std::memcpy(slot.printed, printed, std::size_t(length));
    slot.length = std::uint8_t(length);
}

} // namespace quarnel
