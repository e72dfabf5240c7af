#pragma once

#include <cstdint>
#include <limits>

// One peak marker: the bin (or row) index and its level in dBm; (-1, NaN)
// when empty.
struct PeakEntry {
    int32_t bin = -1;
    float level = std::numeric_limits<float>::quiet_NaN();
};
