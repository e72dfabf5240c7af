#include "SweepStatistics.h"

#include "AppState.h"
#include "AtomicAccess.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct BandLayout {
    int bandIndex;      // HardwareInfo per-band index
    float startMHz;
    float spanMHz;
    int32_t accessPointBand; // AccessPoint::band of the band's networks
};

bool layoutFor(int32_t band, BandLayout* layout)
{
    switch (band) {
    case 0: *layout = {HardwareInfo::Band2_4GHz, 2400.0f, 100.0f, 0}; return true;
    case 1: *layout = {HardwareInfo::Band5GHz, 5145.0f, 720.0f, 1}; return true;
    case 3: *layout = {HardwareInfo::Band6GHz, 5925.0f, 1200.0f, 2}; return true;
    default: return false; // sub-1 GHz: no statistics
    }
}

// A bin index as the unsigned 32-bit number it becomes: a negative index
// wraps to a very large one. Values beyond the 32-bit range are held at
// its ends first, so no out-of-range float reaches an integer conversion.
uint32_t unsignedBin(float value)
{
    const double held = std::clamp(static_cast<double>(value), -2147483648.0, 2147483647.0);
    return static_cast<uint32_t>(static_cast<int32_t>(held));
}

// Calls run(first, count) over [0, n) in runs of 16 and a last shorter
// one: loops of a fixed length over unaliased arrays vectorize, and each
// bin still gets the same operations in the same order.
template <typename Run>
inline void inRuns(std::size_t n, Run run)
{
    constexpr std::size_t kRun = 16;
    std::size_t j = 0;
    for (; j + kRun <= n; j += kRun)
        run(j, kRun);
    run(j, n - j);
}

inline void addLevels(float* __restrict sum, const float* __restrict levels, std::size_t n)
{
    for (std::size_t j = 0; j < n; ++j)
        sum[j] += levels[j];
}

inline void addSquaredDeviations(float* __restrict variance, const float* __restrict sum,
                                 const float* __restrict levels, float k, std::size_t n)
{
    for (std::size_t j = 0; j < n; ++j) {
        const float d = sum[j] / k - levels[j];
        variance[j] += d * d;
    }
}

} // namespace

void SweepStatistics::compute(AppState& state)
{
    BandLayout layout;
    if (!layoutFor(atomicLoad(state.spectrum_settings.band), &layout))
        return;
    const SweepStore& store = state.sweepStore(layout.bandIndex);
    const std::size_t count = store.recordCount();
    const std::size_t sweeps = std::min<std::size_t>(count, kMaxSweeps);
    if (sweeps == 0)
        return;
    const std::size_t maxBins = static_cast<std::size_t>(store.valuesPerSweep());
    const std::size_t bins =
        store.binCount < 0 ? maxBins : std::min<std::size_t>(static_cast<std::size_t>(store.binCount), maxBins);

    // Per-bin sum and squared deviation, in single precision.
    const float k = static_cast<float>(sweeps);
    std::vector<float> sum(bins, 0.0f);
    std::vector<float> variance(bins, 0.0f);
    for (std::size_t r = count - sweeps; r < count; ++r) {
        const float* levels = store.record(r).levels.data();
        inRuns(bins, [&](std::size_t j, std::size_t n) { addLevels(sum.data() + j, levels + j, n); });
    }
    for (std::size_t r = count - sweeps; r < count; ++r) {
        const float* levels = store.record(r).levels.data();
        inRuns(bins, [&](std::size_t j, std::size_t n) {
            addSquaredDeviations(variance.data() + j, sum.data() + j, levels + j, k, n);
        });
    }

    float quietSum = 0.0f;
    std::size_t quietBins = 0;
    for (std::size_t j = 0; j < bins; ++j) {
        if (std::sqrt(variance[j] / k) < kQuietDeviation) {
            quietSum += sum[j] / k;
            ++quietBins;
        }
    }
    state.noiseFloorLevel = quietBins ? quietSum / static_cast<float>(quietBins) : kNaN;

    const uint32_t points = static_cast<uint32_t>(state.hardwareInfo.sweepPointsPerSpan[layout.bandIndex]);
    const float binsPerMHz = static_cast<float>(points) / layout.spanMHz;
    for (auto& entry : state.accessPoints) {
        if (!entry)
            continue;
        AccessPoint& ap = *entry;
        ap.channelLevel = kNaN;
        float low = 0.0f;
        float high = 0.0f;
        if (ap.band != layout.accessPointBand || !ap.frequencySpan(&low, &high))
            continue;
        uint32_t first = 0;
        uint32_t end = 0;
        if (!channelBins(low, high, layout.startMHz, binsPerMHz, static_cast<uint32_t>(bins), &first, &end))
            continue;
        float total = 0.0f;
        for (uint32_t j = first; j < end; ++j)
            total += sum[j] / k;
        ap.channelLevel = total / static_cast<float>(end - first);
    }
}

bool SweepStatistics::channelBins(float low, float high, float bandStart, float binsPerMHz, uint32_t bins,
                                  uint32_t* first, uint32_t* end)
{
    const float firstBin = std::ceil((low - bandStart) * binsPerMHz);
    const float endBin = std::floor((high - bandStart) * binsPerMHz);
    if (std::isnan(firstBin) || std::isnan(endBin))
        return false;
    *first = unsignedBin(firstBin);
    *end = std::min(unsignedBin(endBin), bins);
    return *first < *end;
}
