#pragma once

#include <cstdint>

class AppState;

// The zoom window of a settings command: the part of a band's bins that the
// selected channel guide spans. The two ends of the guide's span (either
// order) are held to the band's range; when the high end lies above the low
// end, scale = steps / (stop − start), first = floor((low − start) × scale)
// and bins = ceil((high − start) × scale) − first.
struct ZoomWindow {
    bool set = false;
    uint16_t first = 0;
    uint16_t bins = 0;

    // The window over [startMHz, stopMHz] in `steps` steps, from the
    // application state's channel guide (none when no guide is selected).
    static ZoomWindow fromGuide(AppState* state, float startMHz, float stopMHz, int steps);
    static ZoomWindow fromSpan(float lowMHz, float highMHz, float startMHz, float stopMHz, int steps);
};
