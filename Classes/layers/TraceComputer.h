#pragma once

#include <cstdint>

#include "PeakEntry.h"

class SweepStore;
struct PeakTable;
struct TraceSet;

// The arithmetic of the spectrum trace layer, free of any drawing: the five
// traces and their peak lists derived from a band's sweeps, and the cursor
// readouts. The caller holds AppState::sweepMutex.
class TraceComputer {
public:
    struct Settings {
        float holdTime = 1.0f;      // s
        float decayAmount = 2.0f;   // dB
        float averageAmount = 1.0f; // s
        float sweepInterval = 0.1f; // s between sweeps of the band
    };

    // One display mapping: a level v is drawn at height s·v − s·bottom with
    // s = height / (top − bottom); an empty or invalid range maps every
    // level to 0.
    struct LevelScale {
        float s = 0.0f;
        float bottom = 0.0f;
        LevelScale(float rangeBottom, float rangeTop, float paneHeight);
        float heightOf(float level) const { return s * level - s * bottom; }
    };

    // Recomputes the store's traces from its records when a sweep arrived
    // (SweepStore::newData); does nothing otherwise. Returns whether it ran.
    static bool computeTraces(SweepStore& store, const Settings& settings);

    // How many of the newest sweeps a window of `seconds` covers: the
    // integer part of seconds / interval, 0 for a window not above 0. An
    // interval that is not above 0 (unknown) covers just the newest sweep.
    static int32_t sweepsInWindow(float seconds, float interval);

    // The five greatest values of `values[0..count)`, descending; among
    // equal values the lower bin first; unused entries (-1, NaN). NaN
    // values are never peaks.
    static void findPeaks(const float* values, int32_t count, PeakEntry peaks[5]);

    // Levels and heights of the five traces under the two vertical cursor
    // positions (0..1), bins and point count into `readouts`. Needs at least
    // two trace points; returns false (record untouched) otherwise.
    static bool computeReadouts(const TraceSet& traces, const float positions[2], const LevelScale& scale,
                                PeakTable& readouts);
};
