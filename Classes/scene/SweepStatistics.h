#pragma once

#include <cstdint>

class AppState;

// Summary of the recent sweeps of the band on screen, computed after every
// data step that applied data: the noise floor of the spectrum display
// (AppState::noiseFloorLevel) and, for each access point of that band, the
// mean level over its channel (AccessPoint::channelLevel).
//
// Over the newest min(count, 255) sweeps, each bin has a mean and a
// standard deviation; the noise floor is the mean of the means of the quiet
// bins (deviation below 2.5 dB), NaN when no bin is quiet. In the sub-1-GHz
// display nothing is computed and nothing changes.
class SweepStatistics {
public:
    static constexpr int kMaxSweeps = 255;
    static constexpr float kQuietDeviation = 2.5f; // dB

    // The caller holds AppState::sweepMutex, then AppState::accessPointMutex.
    static void compute(AppState& state);

    // The bins first .. end - 1 that a network spanning low .. high MHz
    // covers in a band starting at `bandStart` MHz with `binsPerMHz`, in a
    // sweep of `bins` bins. The bin numbers are compared as unsigned 32-bit
    // numbers, so a span that starts below the band start covers nothing;
    // only the end is held to `bins`. False when no bin is covered.
    static bool channelBins(float low, float high, float bandStart, float binsPerMHz, uint32_t bins,
                            uint32_t* first, uint32_t* end);
};
