/*
 * Works out, without any drawing, the per-frame numbers the power trace layer needs. It turns the
 * time-scale list and the touch preview into a stretch and shift for the live trace and for the
 * reference. It sets a lower bound on the fade time, fades captured traces and drops the ones that
 * have faded out, and reads the two cursors by undoing the stretch. It also maps dBm to points.
 * Every function is static and independent of the others; only `fade` changes its argument.
 */
#include "PowerTracePass.h"

#include <algorithm>
#include <cmath>

#include "PowerTrace.h"

namespace {

// The time scale at an index, or 0 outside the list.
float scaleAt(const std::vector<float>& scales, int32_t index)
{
    // The negative test comes before the cast, so an index of -1 is rejected by the sign check.
    if (index < 0 || static_cast<std::size_t>(index) >= scales.size())
        return 0.0f;
    return scales[static_cast<std::size_t>(index)];
}

bool usable(float scale)
{
    // NaN, infinite, zero and negative scales are all refused, because each of them is later
    // divided by.
    return std::isfinite(scale) && scale > 0.0f;
}

} // namespace

PowerTracePass::Stretch PowerTracePass::liveStretch(const std::vector<float>& timeScales, const Preview& preview,
                                                    float width)
{
    Stretch stretch;
    if (!preview.active)
        return stretch;
    const float start = scaleAt(timeScales, preview.startTimeIndex);
    const float now = scaleAt(timeScales, preview.timeIndex);
    if (!usable(start) || !usable(now))
        return stretch;
    // The ratio widens the trace when zooming in: starting at 1 ms and now at 0.5 ms gives t = 2.
    // The shift turns seconds into points at width / (10 · start) points per second. With W =
    // 1000, start 1 ms and a drag from 0 to 0.2 ms, s = −0.2e-3 · 1000 / 0.01 = −20 points.
    stretch.t = start / now;
    stretch.s = (preview.startPosition - preview.position) * width / (10.0f * start);
    return stretch;
}

PowerTracePass::Stretch PowerTracePass::referenceStretch(const std::vector<float>& timeScales, int32_t referenceIndex,
                                                         const Preview& preview, float currentTimeScale,
                                                         float width)
{
    Stretch stretch;
    const float recorded = scaleAt(timeScales, referenceIndex);
    if (!usable(recorded))
        return stretch;
    // An active preview with a negative time index falls through to the settings' current scale,
    // not to a unit stretch.
    if (preview.active && preview.timeIndex >= 0) {
        const float now = scaleAt(timeScales, preview.timeIndex);
        if (!usable(now))
            return stretch;
        stretch.t = recorded / now;
        stretch.s = (preview.startPosition - preview.position) * width / (10.0f * recorded);
    } else if (usable(currentTimeScale)) {
        stretch.t = recorded / currentTimeScale;
    }
    return stretch;
}

float PowerTracePass::fadeTime(float persistenceSeconds, int segmentCount, float powerPeriod)
{
    const float shortest = static_cast<float>(segmentCount) * powerPeriod + 0.00001f;
    // A persistence that is no number fades as fast as allowed rather than
    // never, which would keep every capture.
    if (!(persistenceSeconds >= shortest))
        return std::isfinite(shortest) && shortest > 0.0f ? shortest : 0.00001f;
    return persistenceSeconds;
}

std::size_t PowerTracePass::fade(PowerTrace& trace, float step)
{
    const std::size_t count = trace.processedHistory.size();
    // Resizing keeps the opacities already stored and gives newly processed captures an opacity of
    // 1.
    trace.alpha.resize(count, 1.0f);
    std::size_t expired = 0; // one past the newest capture that had faded out
    for (std::size_t L = 0; L < count; ++L) {
        if (trace.processedHistory[L].size() < 4)
            continue; // never drawn: its opacity stays
        float& alpha = trace.alpha[L];
        // The test runs before the decrement, so a capture that reaches zero in this step is
        // dropped only on the next call, after it has been drawn once at opacity zero or below.
        if (alpha <= 0.0f)
            expired = L + 1;
        alpha = L + 1 == count ? 1.0f : alpha - step;
    }
    if (expired > 0)
        trace.dropOldestCaptures(expired);
    return expired;
}

PowerTracePass::Readout PowerTracePass::readCursors(const std::vector<float>& levels, float firstX, float lastX,
                                                    const Stretch& stretch, float width,
                                                    const float cursorPositions[2], float bottom, float scale,
                                                    float groundOffset)
{
    Readout readout;
    const std::size_t n = levels.size();
    if (n < 2 || !(lastX > firstX))
        return readout;
    readout.count = static_cast<int32_t>(n);
    // These two lines invert x' = t·(x + (1/t − 1)·W/2 + s) into x = x'/t + (1 − 1/t)·W/2 − s.
    // With t = 2 and W = 1000, a cursor at 0.5 reads x = 250 + 250 − s, so the centre stays fixed.
    const float tInverse = 1.0f / stretch.t;
    const float sInverse = (1.0f - tInverse) * width / 2.0f - stretch.s;
    const float last = static_cast<float>(n - 1);
    for (int k = 0; k < 2; ++k) {
        const float x = cursorPositions[k] * width * tInverse + sInverse;
        // Maps the unstretched x to a fractional vertex index between 0 and n − 1.
        float position = (x - firstX) / (lastX - firstX) * last;
        // NaN (a cursor position that is no number) reads the first vertex.
        position = position > 0.0f ? std::min(position, last) : 0.0f;
        const std::size_t i = static_cast<std::size_t>(position);
        const float f = position - static_cast<float>(i);
        const float level = i + 1 >= n ? levels[n - 1] : (1.0f - f) * levels[i] + f * levels[i + 1];
        readout.bins[k] = static_cast<int32_t>(i);
        readout.levels[k] = level;
        readout.heights[k] = (level - bottom) * scale + groundOffset;
    }
    return readout;
}

float PowerTracePass::verticalScale(float height, float bottom, float top)
{
    const float range = top - bottom;
    // Returns 0 for an empty, infinite or NaN range, so every level lands on the bottom edge
    // instead of dividing by zero.
    if (!std::isfinite(range) || range == 0.0f || !std::isfinite(height))
        return 0.0f;
    return height / range;
}
