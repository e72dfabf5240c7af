#pragma once

#include <cstdint>
#include <vector>

#include "PeakEntry.h"

// The traces the spectrum trace layer derives from one band's sweeps.
// Guarded by AppState::sweepMutex.
struct TraceSet {
    // Rows of `traces`.
    enum Trace { Raw = 0, Decay = 1, MaxHold = 2, MinHold = 3, Average = 4 };
    // Groups of `peaks`.
    enum PeakGroup { PeakRaw = 0, PeakDecay = 1, PeakAverage = 2, PeakMaxHold = 3, PeakMinHold = 4 };

    explicit TraceSet(int valuesPerSweep);

    std::vector<float> traces[5]; // N values each, allocated once
    int32_t traceBins = 0;        // bins valid in the traces; 0 = start afresh from the next sweep
    PeakEntry peaks[5][5];
    bool tracesUpdated = false;

    // Keeps the trace values; traceBins 0, every peak (-1, NaN), not updated.
    void reset();
};
