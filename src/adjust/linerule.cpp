// The line rule: what the copy holds for one line of a log (a data line's
// temperature reading corrected, everything else kept).

#include "linerule.h"

#include "numbertext.h"
#include "temperature.h"

#include <cstring>

namespace quarnel {

// Finds the line's tabs in order, each search starting just past the previous tab; slots for tabs
// not found stay at `end`.
LineShape shapeOfLine(const char *begin, const char *end)
{
    LineShape line{begin, end, {end, end, end}, false};
    const char *from = begin;
    for (const char *&tab : line.tabs) {
        const void *found = std::memchr(from, '\t', std::size_t(end - from));
        if (!found)
            break;
        tab = static_cast<const char *>(found);
        from = tab + 1;
    }
    // A quick filter only: any 'm' byte in the line sets it, so true still needs a closer look.
    line.mayMentionMonitoring = std::memchr(begin, 'm', std::size_t(end - begin)) != nullptr;
    return line;
}

bool detail::printCorrected(const char *begin, const char *end, const TextEncoding &encoding,
                            char *printed, int *length, ReadingMemo *memo, const ReadingCuts *cuts)
{
    float reading;
    // A NaN reading, or text readTemperature cannot read, returns false with nothing printed or
    // remembered.
    if (isNanText(begin, end) || !readTemperature(begin, end, encoding, &reading, cuts))
        return false;
    *length = int(writeOneDecimal(correctTemperature(reading), printed) - printed);
    if (memo)
        memo->remember(begin, end, printed, *length);
    return true;
}

bool appendAdjustedLine(const char *begin, const char *end, const TextEncoding &encoding,
                        QByteArray &out)
{
    const int before = out.size();
    // Room for the line plus kMaxLineGrowth lets writeAdjustedLine write straight into `out`.
    out.resize(before + int(end - begin) + kMaxLineGrowth);
    bool leftUncorrected = false;
    char *written = writeAdjustedLine(begin, end, encoding, out.data() + before, nullptr, &leftUncorrected);
    // Shrinks `out` back so it gains exactly the bytes written.
    out.resize(int(written - out.constData()));
    return leftUncorrected;
}

} // namespace quarnel
