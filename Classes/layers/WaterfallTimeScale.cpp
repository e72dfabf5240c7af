#include "WaterfallTimeScale.h"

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
    for (const Entry& e : kTable)
        if (seconds >= e.seconds)
            result = e.divisions;
    return result;
}
