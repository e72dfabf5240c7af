/*
 * Turns a channel guide's frequency span into a range of bin numbers within a band of `steps`
 * bins. fromGuide reads the span ends from the application state, and fromSpan clamps them to the
 * band and scales them to bins.
 */
#include "ZoomWindow.h"

#include <algorithm>
#include <cmath>

#include "AppState.h"
#include "AtomicAccess.h"

ZoomWindow ZoomWindow::fromGuide(AppState* state, float startMHz, float stopMHz, int steps)
{
    // A null state or no selected guide gives an unset window.
    if (!state || !state->channelGuideSelected.load())
        return {};
    return fromSpan(atomicLoad(state->channelGuideSpan[0]), atomicLoad(state->channelGuideSpan[1]), startMHz,
                    stopMHz, steps);
}

ZoomWindow ZoomWindow::fromSpan(float lowMHz, float highMHz, float startMHz, float stopMHz, int steps)
{
    auto clamp = [&](float value) {
        if (!(value > startMHz))
            return startMHz; // below the start, and NaN
        return value > stopMHz ? stopMHz : value;
    };
    float low = clamp(std::min(lowMHz, highMHz));
    float high = clamp(std::max(lowMHz, highMHz));
    if (std::isnan(lowMHz) || std::isnan(highMHz))
        low = high = startMHz;
    ZoomWindow window;
    // Equal ends, both ends clamped to the same band edge, or a NaN end leave the window unset.
    if (!(high > low))
        return window;
    // (x − start) × steps / (stop − start): the scale applied without first
    // rounding it, so whole-MHz ends land on exact bin numbers.
    const double span = static_cast<double>(stopMHz) - startMHz;
    // Example: 2412..2472 MHz on 2400..2500 MHz in 1000 steps gives first = floor(12 × 1000 / 100)
    // = 120 and end = ceil(72 × 1000 / 100) = 720, so bins = 600.
    const double first = std::floor((static_cast<double>(low) - startMHz) * steps / span);
    const double end = std::ceil((static_cast<double>(high) - startMHz) * steps / span);
    window.set = true;
    window.first = static_cast<uint16_t>(first);
    window.bins = static_cast<uint16_t>(end - first);
    return window;
}
