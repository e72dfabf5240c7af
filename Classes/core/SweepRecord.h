#pragma once

#include <cstdint>
#include <vector>

// One sweep as the application state keeps it: the store's N levels in dBm
// (256, 512 or 768) and the sweep's time in milliseconds since 1970.
struct SweepRecord {
    std::vector<float> levels;
    int64_t timestamp = 0;
};
