/*
 * Computes oscilloscope measurements over one block of samples in two passes. The first pass finds
 * the extremes, the sum and the sum of squares, which give the midline and the 10% and 90% levels.
 * The second pass walks consecutive sample pairs to find the first rise and the first fall, and
 * uses midline crossings for per-cycle averages and the period. It also uses the samples of the
 * first cycle that starts upward for the duty and width values. Any measurement that finds no
 * event is written as NaN.
 */
#include "PowerStatistics.h"

#include <cmath>
#include <limits>

void PowerStatistics::compute(float* out, const float* s, size_t n, float dt)
{
    // !(dt > 0) also rejects a NaN dt.
    if (!out || !s || n == 0 || !(dt > 0.0f))
        return;
    const float nan = std::numeric_limits<float>::quiet_NaN();

    float max = s[0];
    float min = s[0];
    float sum = 0.0f;
    float sumSquares = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        max = s[i] > max ? s[i] : max;
        min = s[i] < min ? s[i] : min;
        sum += s[i];
        sumSquares += s[i] * s[i];
    }
    // Example: samples between -80 and -40 dBm give mid -60, range 40, low10 -76 and high90 -44.
    const float mid = (max + min) * 0.5f;
    const float range = std::fabs(max - min);
    const float low10 = min + range * 0.1f;
    const float high90 = min + range * 0.9f;

    bool riseStarted = false, riseEnded = false, fallStarted = false, fallEnded = false;
    size_t riseStart = 0, riseEnd = 0, fallStart = 0, fallEnd = 0;
    // The first cycle's sums include s[0]; its count does not.
    int cycleCount = 0;
    float cycleSum = s[0];
    float cycleSquares = s[0] * s[0];
    bool toggle = false;
    int cycles = 0;
    size_t firstCross = 0;
    float cycleRmsSum = 0.0f;
    float cycleMeanSum = 0.0f;
    enum { NotStarted, Counting, Done } duty = NotStarted;
    int total = 0;
    int high = 0;

    for (size_t i = 1; i < n; ++i) {
        const float prev = s[i - 1];
        const float y = s[i];

        // A rise starts at the first pair that steps from below low10 to at or above it, and ends
        // at the first later sample at or above high90. Only the first rise and the first fall are
        // kept.
        if (!riseStarted) {
            if (low10 > prev && y >= low10) {
                riseStarted = true;
                riseStart = i;
            }
        } else if (!riseEnded && y >= high90) {
            riseEnded = true;
            riseEnd = i;
        }
        if (!fallStarted) {
            if (prev > high90 && high90 >= y) {
                fallStarted = true;
                fallStart = i;
            }
        } else if (!fallEnded && low10 >= y) {
            fallEnded = true;
            fallEnd = i;
        }

        ++cycleCount;
        cycleSum += y;
        cycleSquares += y * y;

        // The midline lies between the pair; a sample equal to mid counts as being on the low
        // side.
        const bool crossing = (mid >= prev) != (mid >= y);
        bool counted = false;
        if (crossing) {
            const bool wasClear = !toggle;
            toggle = !toggle;
            // Only every second crossing, the one that sets toggle, closes a cycle. With crossings
            // at samples 5, 12 and 20, cycles close at 5 and 20, and each cycle average divides by
            // the samples seen since the previous close.
            if (wasClear) {
                if (cycles == 0)
                    firstCross = i;
                ++cycles;
                cycleRmsSum += static_cast<float>(std::sqrt(static_cast<double>(cycleSquares / cycleCount)));
                cycleMeanSum += cycleSum / cycleCount;
                cycleCount = 0;
                cycleSum = 0.0f;
                cycleSquares = 0.0f;
            }
            // Duty counts from the first upward crossing until the next upward crossing. Example:
            // up at 4, down at 9 and up at 14 counts samples 4 to 13, which is 10 in total with 5
            // high, giving 50% duty and widths of 5·dt each.
            if (duty == NotStarted) {
                if (y > mid) {
                    duty = Counting;
                    counted = true;
                }
            } else if (duty == Counting) {
                if (mid >= prev && y > mid)
                    duty = Done;
                else
                    counted = true;
            }
        } else if (duty == Counting) {
            counted = true;
        }
        if (counted) {
            ++total;
            if (y > mid)
                ++high;
        }
    }

    out[Maximum] = max;
    out[Minimum] = min;
    out[PeakToPeak] = range;
    out[Mean] = sum / static_cast<float>(n);
    out[Rms] = static_cast<float>(std::sqrt(static_cast<double>(sumSquares / static_cast<float>(n))));
    // With no upward crossing, total stays 0 and all four duty and width slots become NaN.
    if (total > 0) {
        const float ratio = static_cast<float>(high) / static_cast<float>(total);
        out[PositiveDuty] = ratio * 100.0f;
        out[NegativeDuty] = (1.0f - ratio) * 100.0f;
        out[PositiveWidth] = static_cast<float>(high) * dt;
        out[NegativeWidth] = static_cast<float>(total - high) * dt;
    } else {
        out[PositiveDuty] = out[NegativeDuty] = out[PositiveWidth] = out[NegativeWidth] = nan;
    }
    if (cycles > 0) {
        out[CycleMean] = cycleMeanSum / static_cast<float>(cycles);
        out[CycleRms] = cycleRmsSum / static_cast<float>(cycles);
        // Period is the index of the first closing crossing times dt, and Frequency is its
        // reciprocal.
        out[Period] = static_cast<float>(firstCross) * dt;
        out[Frequency] = 1.0f / (static_cast<float>(firstCross) * dt);
    } else {
        out[CycleMean] = out[CycleRms] = out[Period] = out[Frequency] = nan;
    }
    out[RiseTime] = riseEnded ? static_cast<float>(riseEnd - riseStart) * dt : nan;
    out[FallTime] = fallEnded ? static_cast<float>(fallEnd - fallStart) * dt : nan;
}
