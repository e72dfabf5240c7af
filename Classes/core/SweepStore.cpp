#include "SweepStore.h"

#include <algorithm>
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
    binCount = -1;
    newData = true;
    traces.reset();
    density.reset();
}
