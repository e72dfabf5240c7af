#include "SweepStore.h"

#include "DensityCodes.h"

#include <algorithm>
#include <cmath>
#include <limits>

SweepStore::SweepStore(int valuesPerSweep) : traces(valuesPerSweep), valuesPerSweep_(valuesPerSweep)
{
}

void SweepStore::append(const float* levels, int count, int64_t timestamp)
{
    const int taken = std::clamp(count, 0, valuesPerSweep_);
    SweepRecord record;
    // A full store hands its oldest record's buffer to the new one.
    while (!records_.empty() && records_.size() >= static_cast<std::size_t>(std::max(maxRecords, 1))) {
        record = std::move(records_.front());
        records_.pop_front();
    }
    record.levels.assign(static_cast<std::size_t>(valuesPerSweep_), std::numeric_limits<float>::quiet_NaN());
    if (taken > 0)
        std::copy(levels, levels + taken, record.levels.begin());
    record.timestamp = timestamp;
    records_.push_back(std::move(record));
    ++appended_;
    binCount = taken;
    newData = true;
}

std::size_t SweepStore::trimBefore(int64_t windowStart)
{
    std::size_t dropped = 0;
    while (!records_.empty() && records_.front().timestamp < windowStart) {
        records_.pop_front();
        ++dropped;
    }
    return dropped;
}

void SweepStore::reset()
{
    records_.clear();
    ++resets_;
    binCount = -1;
    newData = true;
    traces.reset();
    density.reset();
}

void SweepStore::rebuildDensity(int32_t rows, float bottom, float top)
{
    DensityGrid& grid = density;
    const int32_t bins = std::max(binCount, 0);
    rows = std::max(rows, 0);
    grid.counts.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(bins), 0);
    grid.counter = 0;
    grid.rows = rows;
    grid.bins = bins;

    const float scale = static_cast<float>(rows - 1) / (top - bottom);
    const float shift = -scale * bottom;
    if (rows > 0 && bins > 0 && std::isfinite(scale) && std::isfinite(shift)) {
        const std::size_t count = records_.size();
        const std::size_t sweeps = std::min(count, kDensitySweeps);
        const float lastRow = static_cast<float>(rows - 1);
        for (std::size_t r = count - sweeps; r < count; ++r) {
            const float* levels = records_[r].levels.data();
            for (int32_t j = 0; j < bins; ++j) {
                const float row = scale * levels[j] + shift + 0.5f;
                if (std::isnan(row))
                    continue;
                const int32_t index = row >= lastRow ? rows - 1 : (row <= 0.0f ? 0 : static_cast<int32_t>(row));
                ++grid.counts[static_cast<std::size_t>(index) * static_cast<std::size_t>(bins) +
                              static_cast<std::size_t>(j)];
            }
        }
    }
    DensityCodes::build(grid);
    grid.rebuild = true;
    grid.densityChanged = true;
}
