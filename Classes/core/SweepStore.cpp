/*
 * Keeps one band's sweeps oldest first in a deque that is bounded by maxRecords, and numbers each
 * sweep by the total appended so far. Reads use those sequence numbers: the record at index i has
 * sequence appended_ - size + i. rebuildDensity counts the newest kDensitySweeps records into a
 * rows-by-bins grid. When the previous count's layout still matches and its window is still held,
 * it updates that count by subtracting the sweeps that left and adding the new ones. Each reset
 * bumps resets_, which forces a full recount.
 */
#include "SweepStore.h"

#include "DensityCodes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

SweepStore::SweepStore(int valuesPerSweep) : traces(valuesPerSweep), valuesPerSweep_(valuesPerSweep)
{
}

void SweepStore::append(const float* levels, int count, int64_t timestamp)
{
    // A negative count takes nothing, so the record is all NaN.
    const int taken = std::clamp(count, 0, valuesPerSweep_);
    SweepRecord record;
    // A full store hands its oldest record's buffer to the new one.
    while (!records_.empty() && records_.size() >= static_cast<std::size_t>(std::max(maxRecords, 1))) {
        // A maxRecords of 0 or less is treated as 1. The loop drops enough records to make room
        // even if maxRecords was lowered, and the new record reuses the buffer of the last one
        // dropped.
        record = std::move(records_.front());
        records_.pop_front();
    }
    // assign keeps the reused buffer's capacity. The NaN fill is what leaves bins past `count`
    // without a number.
    record.levels.assign(static_cast<std::size_t>(valuesPerSweep_), std::numeric_limits<float>::quiet_NaN());
    if (taken > 0)
        std::copy(levels, levels + taken, record.levels.begin());
    record.timestamp = timestamp;
    records_.push_back(std::move(record));
    ++appended_;
    // binCount reflects this sweep only, even if earlier records held more bins.
    binCount = taken;
    newData = true;
}

void SweepStore::appendFrom(SweepStore& newer, std::vector<SweepRecord>& released)
{
    // Returns without raising newData when `newer` received nothing.
    if (newer.appended_ == 0)
        return;
    const std::size_t most = static_cast<std::size_t>(std::max(maxRecords, 1));
    // When this store is empty and `newer` fits, swapping the deques hands over every record
    // without moving any.
    if (records_.empty() && newer.records_.size() <= most) {
        records_.swap(newer.records_);
    } else {
        for (SweepRecord& record : newer.records_) {
            // Records pushed out of a full store go to `released` rather than being freed here.
            while (!records_.empty() && records_.size() >= most) {
                released.push_back(std::move(records_.front()));
                records_.pop_front();
            }
            records_.push_back(std::move(record));
        }
        newer.records_.clear();
    }
    // Adding newer's count keeps sequence numbers continuous, as if each sweep had been appended
    // here.
    appended_ += newer.appended_;
    binCount = newer.binCount;
    newData = true;
}

std::size_t SweepStore::trimBefore(int64_t windowStart)
{
    std::size_t dropped = 0;
    // Only a leading run is trimmed: the loop stops at the first record not older than
    // windowStart.
    while (!records_.empty() && records_.front().timestamp < windowStart) {
        records_.pop_front();
        ++dropped;
    }
    return dropped;
}

void SweepStore::reset(std::deque<SweepRecord>* released)
{
    // The records are handed over only into an empty deque; otherwise clear frees them here.
    if (released && released->empty())
        released->swap(records_);
    records_.clear();
    // A new reset count makes the next densityContinues fail, so the grid is recounted.
    ++resets_;
    binCount = -1;
    newData = true;
    traces.reset();
    density.reset();
}

bool SweepStore::densityContinues(int32_t rows, int32_t bins, float bottom, float top) const
{
    const DensityGrid& grid = density;
    const std::size_t count = records_.size();
    // Example: 1000 appended with 300 held gives oldest 700 and first 745, the start of the newest
    // 255.
    const uint64_t oldest = appended_ - count;
    const uint64_t first = appended_ - std::min(count, kDensitySweeps);
    // The same layout over the same store, still in the grid as counted,
    // every sweep to take out still here and fewer to add than a recount.
    return counted_.resets == resets_ && counted_.rows == rows && counted_.bins == bins &&
           counted_.bottom == bottom && counted_.top == top && grid.rows == rows && grid.bins == bins &&
           grid.counts.size() == static_cast<std::size_t>(rows) * static_cast<std::size_t>(bins) &&
           counted_.first >= oldest && counted_.first <= first && counted_.end >= first && counted_.end <= appended_ &&
           appended_ - counted_.end < kDensitySweeps;
}

void SweepStore::countSweep(uint64_t sequence, const RowScale& rows, int step)
{
    // The deque index is the sequence number minus the oldest held sequence.
    const float* levels = records_[static_cast<std::size_t>(sequence - (appended_ - records_.size()))].levels.data();
    const auto bins = static_cast<std::size_t>(density.bins);
    int16_t* counts = density.counts.data();
    for (std::size_t j = 0; j < bins; ++j) {
        // A negative row means a NaN level, which is skipped.
        const int32_t row = rows.rowOf(levels[j]);
        if (row < 0)
            continue;
        int16_t& cell = counts[static_cast<std::size_t>(row) * bins + j];
        // A cell counts at most kDensitySweeps sweeps, which fits in int16_t.
        cell = static_cast<int16_t>(cell + step);
    }
}

void SweepStore::rebuildDensity(int32_t rows, float bottom, float top)
{
    DensityGrid& grid = density;
    // A binCount of -1, before the first sweep, gives 0 bins.
    const int32_t bins = std::max(binCount, 0);
    rows = std::max(rows, 0);
    const std::size_t count = records_.size();
    const uint64_t first = appended_ - std::min(count, kDensitySweeps);

    // Example: 100 rows over [-100, 0] gives scale 0.99 and shift 99, so a level of -50 maps to
    // 49.5 + 0.5 = row 50. With top equal to bottom the scale is not finite and nothing is
    // counted.
    const float scale = static_cast<float>(rows - 1) / (top - bottom);
    const float shift = -scale * bottom;
    const bool counting = rows > 0 && bins > 0 && std::isfinite(scale) && std::isfinite(shift);
    const RowScale rowScale{scale, shift, static_cast<float>(rows - 1), rows};
    if (counting && densityContinues(rows, bins, bottom, top)) {
        // Sweeps that left the window are subtracted first, then the sweeps appended since the
        // last count are added.
        for (uint64_t s = counted_.first; s < first; ++s)
            countSweep(s, rowScale, -1);
        for (uint64_t s = counted_.end; s < appended_; ++s)
            countSweep(s, rowScale, 1);
    } else {
        // A full recount zeroes the grid at the new size before counting.
        grid.counts.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(bins), 0);
        grid.rows = rows;
        grid.bins = bins;
        if (counting)
            for (uint64_t s = first; s < appended_; ++s)
                countSweep(s, rowScale, 1);
    }
    grid.counter = 0;
    // The layout is recorded even when nothing was counted, so the next call can compare against
    // it.
    counted_ = {rows, bins, bottom, top, resets_, first, appended_};
    // The codes are built only after the counts are final.
    DensityCodes::build(grid);
    grid.rebuild = true;
    grid.densityChanged = true;
}
