#pragma once

#include <cstdint>

// The durations a waterfall pane steps through (one minute to three hours)
// and the divisions of its time scale, shared by the axis labels, the scene
// (which spaces the waterfall grid's secondary tics by them) and the
// waterfall's pinch and keys.
class WaterfallTimeScale {
public:
    // Divisions for a pane covering `seconds`: the table entry at or just
    // below it (60 → 6, 120 → 4, 180 → 6, 300 → 5, 600 → 5, 900 → 5,
    // 1800 → 6, 2700 → 6, 3600 → 6, 7200 → 8, 10800 → 6); 6 below the
    // first entry.
    static int divisions(int64_t seconds);
    // The first duration of the table longer than `seconds`; 10800 when
    // none is.
    static unsigned longerDuration(unsigned seconds);
    // The last duration of the table shorter than `seconds`; 60 when none
    // is.
    static unsigned shorterDuration(unsigned seconds);
};
