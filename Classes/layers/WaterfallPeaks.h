#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "PeakEntry.h"

class SweepStore;

// The strongest points of a band's stored sweeps under the waterfall's
// cursors, without a display: four groups of five entries in the order time
// cursor 0, frequency cursor 0, time cursor 1, frequency cursor 1 (the
// peak table's WaterfallGroup order), each in descending level.
//
// Under a time cursor the candidates are every bin of the sweeps of the
// cursor's row and of the first sweep after it (index: the bin). Under a
// frequency cursor they are that bin of every stored sweep, newest first
// (index: sweeps counted back from the newest, 0 = newest). A level without
// a number, or below the lower colour limit, is never a candidate. Among
// equal levels the earlier candidate stays first, so ties go to the lower
// bin and to the newer sweep.
//
// update() searches a group again only when what it depends on changed
// (the sweeps it reads, a reset, the cursor, the bin count or last bin, the
// lower limit). The frequency search keeps, per block of consecutive
// sweeps, the maximum of every bin, and skips the blocks whose maximum at
// the cursor's bin cannot enter the five; so with the cursor kept still a
// new sweep costs one block scan, not a walk over every stored sweep.
//
// The caller holds AppState::sweepMutex.
class WaterfallPeaks {
public:
    static constexpr int kEntries = 5;
    static constexpr int kGroups = 4;
    static constexpr uint64_t kBlockSweeps = 256;
    using Group = PeakEntry[kEntries];

    // What the four groups are searched for.
    struct Query {
        int64_t rowStart[2] = {0, 0}; // the rows under the time cursors: [start, start + rowInterval)
        int64_t rowInterval = 1;
        int32_t cursorBin[2] = {-1, -1}; // the bins under the frequency cursors
        int32_t bins = 0;                // bins of the band's sweeps
        int32_t lastBin = 0;             // frequency cursors at or beyond it find nothing
        float lower = 0.0f;              // the lower colour limit
    };

    // Puts (index, level) into the first entry that is empty or holds a
    // strictly smaller level; the entries from there move down one place and
    // the last falls off.
    static void insert(Group& group, int32_t index, float level);
    // Empties every entry: index -1, level NaN.
    static void clear(Group& group);

    // Searches the groups whose inputs changed; true when it searched any.
    bool update(const SweepStore& store, const Query& query);
    const Group& group(int g) const { return _groups[g]; }
    // Forgets every result and block maximum.
    void reset();

    // The plain searches, each over what it reads.
    static void searchRow(const SweepStore& store, int64_t rowStart, int64_t rowEnd, int32_t bins, float lower,
                          Group& group);
    static void walkBin(const SweepStore& store, int32_t bin, float lower, Group& group);
    // The frequency search with the block maxima (brought up to date first).
    void searchBin(const SweepStore& store, int32_t bin, float lower, Group& group);
    // Bytes of the block maxima.
    std::size_t memoryBytes() const;
    // Sweeps the frequency search read at its last run.
    uint64_t sweepsReadLastSearch() const { return _sweepsRead; }

private:
    // Everything a group's result depends on.
    struct Inputs {
        uint32_t resets = 0;
        uint64_t first = 0, last = 0; // time group: the sweeps searched (serials); frequency: live serials
        int64_t key = 0;              // the row start or the bin
        int32_t bins = 0, lastBin = 0;
        float lower = 0.0f;
        bool valid = false;
        bool operator==(const Inputs& o) const;
    };
    void syncBlocks(const SweepStore& store);

    Group _groups[kGroups];
    Inputs _inputs[kGroups];
    // Per block of kBlockSweeps serials, the maximum of each bin (NaN: none).
    std::deque<std::vector<float>> _blocks;
    uint64_t _firstBlock = 0;
    uint64_t _syncedSerial = 0;
    uint32_t _blockResets = 0;
    bool _blocksValid = false;
    uint64_t _sweepsRead = 0;
};
