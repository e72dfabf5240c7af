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

    // The trace and the five peaks of one trace kind, by the code the
    // spectrum settings' trace slots use: 1 raw, 2 decay, 3 average, 4 max
    // hold, 5 min hold (any other code: the raw ones). Rows and peak groups
    // are stored in two different orders; only these know them.
    std::vector<float>& trace(int kind) { return traces[rowOf(kind)]; }
    const std::vector<float>& trace(int kind) const { return traces[rowOf(kind)]; }
    PeakEntry* peaksOf(int kind) { return peaks[groupOf(kind)]; }
    const PeakEntry* peaksOf(int kind) const { return peaks[groupOf(kind)]; }

    std::vector<float> traces[5]; // N values each, allocated once
    int32_t traceBins = 0;        // bins valid in the traces; 0 = start afresh from the next sweep
    PeakEntry peaks[5][5];
    bool tracesUpdated = false;

    // Keeps the trace values; traceBins 0, every peak (-1, NaN), not updated.
    void reset();

private:
    static Trace rowOf(int kind);
    static PeakGroup groupOf(int kind);
};
