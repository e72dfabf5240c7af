#pragma once

#include <cstdint>

#include "PeakEntry.h"

// Results the graph layers leave for the scene's labels: the readouts under
// the two vertical cursors and the waterfall's peak markers. Guarded by
// AppState::sweepMutex.
struct PeakTable {
    // Trace kinds of the cursor readouts, in stored order.
    enum Kind { Raw = 0, Decay = 1, Average = 2, MaxHold = 3, MinHold = 4 };
    // Groups of `waterfallPeaks`.
    enum WaterfallGroup { TimeCursor0 = 0, FrequencyCursor0 = 1, TimeCursor1 = 2, FrequencyCursor1 = 3 };

    int32_t cursorBins[2] = {-1, -1};  // bin under each vertical cursor, -1 = none
    int32_t cursorPointCount = 0;
    float cursorLevels[5][2] = {};     // dBm under the first and second cursor, per Kind
    float cursorHeights[5][2] = {};    // points, per Kind
    PeakEntry waterfallPeaks[4][5];

    // -1 for the two bins, 0 for the readouts, (-1, NaN) for every peak.
    void reset();
    // Nothing under the cursors (the traces were cleared): as reset, with
    // every level and height not a number, so that no value and no tick
    // is shown until a trace is drawn again.
    void clearReadings();
};
