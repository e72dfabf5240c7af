#pragma once

#include <cstdint>

// The divisions of a waterfall pane's time scale, shared by the axis labels
// and the scene (which spaces the waterfall grid's secondary tics by it).
class WaterfallTimeScale {
public:
    // Divisions for a pane covering `seconds`: the table entry at or just
    // below it (60 → 6, 120 → 4, 180 → 6, 300 → 5, 600 → 5, 900 → 5,
    // 1800 → 6, 2700 → 6, 3600 → 6, 7200 → 8, 10800 → 6); 6 below the
    // first entry.
    static int divisions(int64_t seconds);
};
