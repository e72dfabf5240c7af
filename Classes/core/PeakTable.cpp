/*
 * Two resets of the peak table: to defaults, or to defaults with every readout not a number.
 */
#include "PeakTable.h"

#include <algorithm>
#include <limits>

void PeakTable::reset()
{
    *this = PeakTable();
}

void PeakTable::clearReadings()
{
    reset();
    constexpr float none = std::numeric_limits<float>::quiet_NaN();
    // Ten floats: the whole 5×2 array, filled as one contiguous run.
    std::fill(&cursorLevels[0][0], &cursorLevels[0][0] + 10, none);
    std::fill(&cursorHeights[0][0], &cursorHeights[0][0] + 10, none);
}
