#pragma once

#include <cstddef>

// The oscilloscope-style measurements of one displayed power block, on the
// dBm values as they are: level statistics, timing around the midline and
// the first rise and fall. Results go into the 23 measurement slots of the
// application state; slots this code never computes are left alone.
class PowerStatistics {
public:
    static constexpr int kCount = 23;
    enum Slot {
        Period = 0,
        Frequency = 1,
        RiseTime = 3,
        FallTime = 4,
        PositiveDuty = 5,
        NegativeDuty = 6,
        PositiveWidth = 7,
        NegativeWidth = 8,
        PeakToPeak = 13,
        Maximum = 17,
        Minimum = 18,
        Mean = 19,
        CycleMean = 20,
        Rms = 21,
        CycleRms = 22,
    };

    // dt: seconds per sample. Nothing changes for a null output, no samples,
    // or a dt that is not above 0.
    static void compute(float* out, const float* samples, size_t count, float dt);
};
