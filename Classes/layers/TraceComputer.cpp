/*
 * Derives display traces from a band's stored sweeps. The live trace copies the newest sweep, and
 * decay falls by a fixed step per sweep but not below the hold window's maximum. Average is the
 * mean over a window of sweeps, and max and min hold accumulate since the traces were last seeded.
 * After each recompute the five-entry peak list of every kind is refreshed. Readouts then
 * interpolate those traces at the cursor positions and map levels to heights with a LevelScale.
 */
#include "TraceComputer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "PeakTable.h"
#include "SpectrumWave.h"
#include "SweepStore.h"
#include "TraceSet.h"

namespace {

// The five trace kinds, by their trace-slot codes; a kind's cursor readouts
// are stored at code − 1.
constexpr int kFirstKind = static_cast<int>(SpectrumWave::RAW);
constexpr int kLastKind = static_cast<int>(SpectrumWave::MIN_HOLD);

} // namespace

// Example: a range of -100..0 dBm on a 200-point pane gives s = 2, so -50 dBm lands at 100. A zero
// or non-finite span leaves s at 0, and a non-finite bottom is replaced by 0 so s·bottom stays
// finite.
TraceComputer::LevelScale::LevelScale(float rangeBottom, float rangeTop, float paneHeight) : bottom(rangeBottom)
{
    const float span = rangeTop - rangeBottom;
    if (span != 0.0f && std::isfinite(span) && std::isfinite(paneHeight))
        s = paneHeight / span;
    if (!std::isfinite(bottom))
        bottom = 0.0f;
}

int32_t TraceComputer::sweepsInWindow(float seconds, float interval)
{
    if (!(seconds > 0.0f))
        return 0;
    if (!(interval > 0.0f))
        return 1;
    // Single precision, as the settings are kept: 1.0 s / 0.1 s is 10 sweeps.
    const float sweeps = seconds / interval;
    // 2147483520 is the largest float below 2^31, so the check keeps the cast in range; a NaN
    // quotient fails it too.
    if (!(sweeps < 2147483520.0f))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(sweeps);
}

bool TraceComputer::computeTraces(SweepStore& store, const Settings& settings)
{
    if (!store.newData)
        return false;
    TraceSet& t = store.traces;
    const std::size_t count = store.recordCount();
    if (count == 0) {
        t.traceBins = 0;
    } else {
        const int32_t capacity = store.valuesPerSweep();
        int32_t n = store.binCount;
        // A negative bin count, or one at or above the record's capacity, means the full capacity.
        if (n < 0 || n >= capacity)
            n = capacity;
        const float* newest = store.record(count - 1).levels.data();
        float* live = t.trace(static_cast<int>(SpectrumWave::RAW)).data();
        float* decay = t.trace(static_cast<int>(SpectrumWave::DECAY)).data();
        float* maxHold = t.trace(static_cast<int>(SpectrumWave::MAX_HOLD)).data();
        float* minHold = t.trace(static_cast<int>(SpectrumWave::MIN_HOLD)).data();
        float* average = t.trace(static_cast<int>(SpectrumWave::AVERAGE)).data();
        std::copy(newest, newest + n, live);
        // traceBins is 0 before the first sweep and after the store emptied, so every trace is
        // seeded from the newest sweep rather than from stale values.
        if (t.traceBins == 0) {
            for (float* trace : {decay, maxHold, minHold, average})
                std::copy(newest, newest + n, trace);
        } else {
            // Decay: the newest sweep first lowers each bin by decayAmount, but not below that
            // sweep, then the older sweeps of the hold window raise it. Example: held 10, decay 2,
            // newest 5 and older 9 give 8, then 9.
            const std::size_t h = std::min<std::size_t>(count, sweepsInWindow(settings.holdTime, settings.sweepInterval));
            for (std::size_t k = 0; k < h; ++k) {
                const float* v = store.record(count - 1 - k).levels.data();
                if (k == 0)
                    for (int32_t i = 0; i < n; ++i)
                        decay[i] = std::max(decay[i] - settings.decayAmount, v[i]);
                else
                    for (int32_t i = 0; i < n; ++i)
                        decay[i] = std::max(decay[i], v[i]);
            }
            const std::size_t a =
                std::min<std::size_t>(count, sweepsInWindow(settings.averageAmount, settings.sweepInterval));
            // A window of one sweep copies the newest sweep; a window of none leaves the average
            // as it was.
            if (a == 1) {
                std::copy(newest, newest + n, average);
            } else if (a >= 2) {
                std::fill(average, average + n, 0.0f);
                for (std::size_t k = 0; k < a; ++k) {
                    const float* v = store.record(count - 1 - k).levels.data();
                    for (int32_t i = 0; i < n; ++i)
                        average[i] += v[i];
                }
                const float divisor = static_cast<float>(a);
                for (int32_t i = 0; i < n; ++i)
                    average[i] /= divisor;
            }
            // Only the newest sweep is compared, so the holds keep their extremes since the last
            // seeding.
            for (int32_t i = 0; i < n; ++i) {
                if (newest[i] > maxHold[i])
                    maxHold[i] = newest[i];
                if (newest[i] < minHold[i])
                    minHold[i] = newest[i];
            }
        }
        t.traceBins = n;
        for (int kind = kFirstKind; kind <= kLastKind; ++kind)
            findPeaks(t.trace(kind).data(), n, t.peaksOf(kind));
    }
    store.newData = false;
    t.tracesUpdated = true;
    return true;
}

void TraceComputer::findPeaks(const float* values, int32_t count, PeakEntry peaks[5])
{
    for (int e = 0; e < 5; ++e)
        peaks[e] = PeakEntry();
    for (int32_t i = 0; i < count; ++i) {
        const float x = values[i];
        if (std::isnan(x))
            continue;
        for (int e = 0; e < 5; ++e) {
            // The strict comparison keeps an earlier equal value ahead. Example: values 3, 7, 7
            // give bins 1, 2, 0. A new entry shifts the rest down and drops the fifth.
            if (peaks[e].bin < 0 || peaks[e].level < x) {
                for (int m = 4; m > e; --m)
                    peaks[m] = peaks[m - 1];
                peaks[e].bin = i;
                peaks[e].level = x;
                break;
            }
        }
    }
}

bool TraceComputer::computeReadouts(const TraceSet& traces, const float positions[2], const LevelScale& scale,
                                    PeakTable& readouts)
{
    const int32_t n = traces.traceBins;
    if (n < 2)
        return false;
    for (int c = 0; c < 2; ++c) {
        // Example: 101 points at position 0.255 give x = 25.5, bin 25 and f = 0.5, the mean of
        // points 25 and 26. At the last point no neighbour past the end is read.
        float x = static_cast<float>(n - 1) * positions[c];
        if (!(x >= 0.0f))
            x = 0.0f; // also NaN
        x = std::min(x, static_cast<float>(n - 1));
        const int32_t i = static_cast<int32_t>(x);
        const float f = x - static_cast<float>(i);
        readouts.cursorBins[c] = i;
        for (int kind = kFirstKind; kind <= kLastKind; ++kind) {
            const float* t = traces.trace(kind).data();
            const float value = i >= n - 1 ? t[n - 1] : f * t[i + 1] + (1.0f - f) * t[i];
            readouts.cursorLevels[kind - 1][c] = value;
            readouts.cursorHeights[kind - 1][c] = scale.heightOf(value);
        }
    }
    readouts.cursorPointCount = n;
    return true;
}
