/*
 * Answers every duration question from one ascending table of seconds and division counts:
 * divisions keeps the last entry not above the input, and the step functions return the next entry
 * strictly beyond it, clamped to the table's ends.
 */
#include "WaterfallTimeScale.h"

#include <iterator>

namespace {

struct Entry {
    int64_t seconds;
    int divisions;
};

constexpr Entry kTable[] = {{60, 6},   {120, 4},  {180, 6},  {300, 5},  {600, 5},    {900, 5},
                            {1800, 6}, {2700, 6}, {3600, 6}, {7200, 8}, {10800, 6}};

} // namespace

int WaterfallTimeScale::divisions(int64_t seconds)
{
    int result = kTable[0].divisions;
    // The scan relies on ascending order; 1000 s passes 900 but not 1800, giving 5.
    for (const Entry& e : kTable)
        if (seconds >= e.seconds)
            result = e.divisions;
    return result;
}

unsigned WaterfallTimeScale::longerDuration(unsigned seconds)
{
    for (const Entry& e : kTable)
        if (e.seconds > static_cast<int64_t>(seconds))
            return static_cast<unsigned>(e.seconds);
    return static_cast<unsigned>(kTable[std::size(kTable) - 1].seconds);
}

unsigned WaterfallTimeScale::shorterDuration(unsigned seconds)
{
    for (std::size_t i = std::size(kTable); i-- > 0;)
        if (kTable[i].seconds < static_cast<int64_t>(seconds))
            return static_cast<unsigned>(kTable[i].seconds);
    return static_cast<unsigned>(kTable[0].seconds);
}
