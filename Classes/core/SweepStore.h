#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "DensityGrid.h"
#include "SweepRecord.h"
#include "TraceSet.h"

// One band's live sweeps with the traces and density grid derived from
// them. Records are kept oldest first; at most `maxRecords` of them: an
// append to a full store drops the oldest. Dropping the oldest record and
// trimming an expired prefix never move the remaining records.
//
// Guarded by AppState::sweepMutex.
class SweepStore {
public:
    static constexpr int32_t kDefaultMaxRecords = 216010;

    explicit SweepStore(int valuesPerSweep);

    // N: the values a record of this store holds.
    int valuesPerSweep() const { return valuesPerSweep_; }

    // Oldest-first, random-access view of the records.
    const std::deque<SweepRecord>& records() const { return records_; }
    std::size_t recordCount() const { return records_.size(); }
    const SweepRecord& record(std::size_t index) const { return records_[index]; }
    bool empty() const { return records_.empty(); }

    // Appends one sweep of `count` levels (at most N are taken; bins beyond
    // `count` are NaN) stamped `timestamp`, dropping the oldest record first
    // when the store is full. Sets binCount to the levels taken and raises
    // newData.
    void append(const float* levels, int count, int64_t timestamp);

    // Moves the records of `newer` to the end of this store, leaving it as
    // append() of each sweep appended to `newer` would have: `newer` is a
    // store of the same N made afresh, filled only with sweeps taken after
    // this store's newest, and keeping at least as many records as this one
    // does. The records that leave this store (the oldest, when it is full)
    // go into `released`, so that their memory can be freed once the
    // caller has let AppState::sweepMutex go. `newer` is left without
    // records.
    void appendFrom(SweepStore& newer, std::vector<SweepRecord>& released);

    // Drops records from the front while the oldest is older than
    // `windowStart` (milliseconds). Returns how many were dropped.
    std::size_t trimBefore(int64_t windowStart);

    // Empties the records, binCount -1, newData raised, traces and density
    // grid reset; counts one more reset. With `released` (empty), the
    // records go there rather than being freed under the caller's lock.
    void reset(std::deque<SweepRecord>* released = nullptr);

    // Recounts the density grid over the newest kDensitySweeps sweeps: `rows`
    // level rows spread over [bottom, top] dBm, one column per bin of the
    // newest sweep, each level in its nearest row. Levels with no number
    // count nowhere; a level below the range counts in row 0, one above it
    // in the top row. A grid without rows, or a range that spans nothing,
    // keeps all counts 0. Raises rebuild and densityChanged.
    //
    // When the grid still holds this store's count of the same layout, the
    // sweeps that left the newest kDensitySweeps are taken out and the new
    // ones added (the same counts, a few sweeps' work); anything else
    // recounts from scratch.
    void rebuildDensity(int32_t rows, float bottom, float top);
    static constexpr std::size_t kDensitySweeps = 255;

    // Sweeps appended since the store was made, never lowered: the record
    // at index i is the (appendedCount() - recordCount() + i)-th. With
    // resetCount(), lets a reader that keeps results derived from the
    // records tell what is new since it last looked.
    uint64_t appendedCount() const { return appended_; }
    // Resets since the store was made.
    uint32_t resetCount() const { return resets_; }

    int32_t binCount = -1;                   // bins of the newest sweep, -1 before the first
    int32_t maxRecords = kDefaultMaxRecords;
    bool newData = false;                    // raised by every append; cleared by the trace layer
    TraceSet traces;
    DensityGrid density;

private:
    // The level rows of one sweep's bins, as rebuildDensity counts them.
    struct RowScale {
        float scale;
        float shift;
        float lastRow;
        int32_t rows;
        // -1 for a level that counts nowhere.
        int32_t rowOf(float level) const
        {
            const float row = scale * level + shift + 0.5f;
            if (std::isnan(row))
                return -1;
            return row >= lastRow ? rows - 1 : (row <= 0.0f ? 0 : static_cast<int32_t>(row));
        }
    };
    // Adds `step` (1 or -1) to the grid for each bin of the record with
    // sequence number `sequence` (see appendedCount).
    void countSweep(uint64_t sequence, const RowScale& rows, int step);
    bool densityContinues(int32_t rows, int32_t bins, float bottom, float top) const;

    // What the density grid holds, for taking it forward.
    struct DensityLayout {
        int32_t rows = -1;
        int32_t bins = -1;
        float bottom = 0.0f;
        float top = 0.0f;
        uint32_t resets = 0;
        uint64_t first = 0; // sequence numbers counted: [first, end)
        uint64_t end = 0;
    };
    DensityLayout counted_;

    int valuesPerSweep_;
    std::deque<SweepRecord> records_;
    uint64_t appended_ = 0;
    uint32_t resets_ = 0;
};
