/*
 * Finds, for each of the four cursor groups, the five strongest candidate levels in the sweep
 * store, and searches a group again only when its Inputs differ from those of its last search. A
 * time group scans every bin of the sweeps in one row, plus the first sweep after it. A frequency
 * group scans one bin across all stored sweeps, using per-block maxima that syncBlocks keeps in
 * step with the store's append serials, so whole blocks can be skipped. insert and clear keep each
 * group in descending level, with empty entries (bin -1, NaN) after the filled ones. walkBin and
 * searchBin number sweeps the same way.
 */
#include "WaterfallPeaks.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "SweepStore.h"

namespace {

// Marks an empty entry, and a block bin that has seen no level. Every comparison with NaN is
// false, so the code tests std::isnan wherever an empty value must lose.
constexpr float kNoLevel = std::numeric_limits<float>::quiet_NaN();

// The first record at or after `time` (the records are in time order).
std::size_t firstAtOrAfter(const SweepStore& store, int64_t time)
{
    // Binary search over the timestamps. It returns an index into the live records, not a serial,
    // and it returns recordCount() when every record is earlier.
    const auto& records = store.records();
    return static_cast<std::size_t>(
        std::lower_bound(records.begin(), records.end(), time,
                         [](const SweepRecord& record, int64_t t) { return record.timestamp < t; }) -
        records.begin());
}

bool candidate(float level, float lower)
{
    return level >= lower; // never for a NaN level or limit
}

} // namespace

bool WaterfallPeaks::Inputs::operator==(const Inputs& o) const
{
    // Two default (invalid) Inputs never compare equal, so the first update searches every group.
    // A lower limit counts as unchanged when both sides are NaN; otherwise a NaN limit would force
    // a new search every frame.
    return valid && o.valid && resets == o.resets && first == o.first && last == o.last && key == o.key &&
           bins == o.bins && lastBin == o.lastBin && (lower == o.lower || (std::isnan(lower) && std::isnan(o.lower)));
}

void WaterfallPeaks::insert(Group& group, int32_t index, float level)
{
    // Example: with levels 9, 7, 7 and two empty entries, a new 7 passes both 7s (neither is
    // strictly smaller) and lands in the fourth entry. When all five entries hold larger or equal
    // levels, the candidate is dropped.
    for (int i = 0; i < kEntries; ++i) {
        if (group[i].bin >= 0 && !(group[i].level < level))
            continue;
        for (int j = kEntries - 1; j > i; --j)
            group[j] = group[j - 1];
        group[i] = {index, level};
        return;
    }
}

void WaterfallPeaks::clear(Group& group)
{
    for (PeakEntry& entry : group)
        entry = {-1, kNoLevel};
}

std::size_t WaterfallPeaks::memoryBytes() const
{
    // Counts every block at the width of the first one.
    return _blocks.empty() ? 0 : _blocks.size() * _blocks.front().size() * sizeof(float);
}

void WaterfallPeaks::reset()
{
    for (int g = 0; g < kGroups; ++g) {
        clear(_groups[g]);
        _inputs[g] = Inputs();
    }
    _blocks.clear();
    _blocksValid = false;
}

void WaterfallPeaks::searchRow(const SweepStore& store, int64_t rowStart, int64_t rowEnd, int32_t bins, float lower,
                               Group& group)
{
    clear(group);
    // first and last are live-record indices. When first == last, no sweep lies in [rowStart,
    // rowEnd), and the group stays empty even if later sweeps exist.
    const std::size_t first = firstAtOrAfter(store, rowStart);
    const std::size_t last = firstAtOrAfter(store, rowEnd);
    if (first >= store.recordCount() || first == last)
        return;
    // The row's sweeps and the first one of the next row.
    const std::size_t end = std::min(last + 1, store.recordCount());
    // Sweeps are taken oldest first and bins in rising order, so among equal levels the earlier
    // sweep, then the lower bin, keeps its place.
    for (std::size_t i = first; i < end; ++i) {
        const std::vector<float>& levels = store.record(i).levels;
        // Bins beyond the band's count, or beyond a short sweep, are not read; a negative bin
        // count reads nothing.
        const std::size_t n = std::min(levels.size(), static_cast<std::size_t>(std::max(bins, 0)));
        for (std::size_t k = 0; k < n; ++k)
            if (candidate(levels[k], lower))
                insert(group, static_cast<int32_t>(k), levels[k]);
    }
}

void WaterfallPeaks::walkBin(const SweepStore& store, int32_t bin, float lower, Group& group)
{
    clear(group);
    const std::size_t count = store.recordCount();
    for (std::size_t d = 0; d < count; ++d) {
        // d counts back from the newest record, so newer sweeps are inserted first and win ties.
        const std::vector<float>& levels = store.record(count - 1 - d).levels;
        if (bin >= 0 && static_cast<std::size_t>(bin) < levels.size() && candidate(levels[bin], lower))
            insert(group, static_cast<int32_t>(d), levels[bin]);
    }
}

void WaterfallPeaks::syncBlocks(const SweepStore& store)
{
    const uint64_t appended = store.appendedCount();
    // Serials number every sweep ever appended. The live records hold serials firstLive to
    // appended - 1, and record i is serial firstLive + i.
    const uint64_t firstLive = appended - store.recordCount();
    const std::size_t width = static_cast<std::size_t>(store.valuesPerSweep());
    // On the first call, or after a store reset, the blocks start afresh from the oldest live
    // sweep.
    if (!_blocksValid || _blockResets != store.resetCount()) {
        _blocks.clear();
        _firstBlock = firstLive / kBlockSweeps;
        _syncedSerial = firstLive;
        _blockResets = store.resetCount();
        _blocksValid = true;
    }
    for (uint64_t serial = std::max(_syncedSerial, firstLive); serial < appended; ++serial) {
        // Block b covers serials b*256 to b*256+255; for example, serial 700 falls in block 2 (512
        // to 767).
        const uint64_t block = serial / kBlockSweeps;
        if (_blocks.empty())
            _firstBlock = block;
        // Appends empty blocks up to the sweep's block, so _blocks[i] stands for block _firstBlock
        // + i.
        while (_firstBlock + _blocks.size() <= block)
            _blocks.emplace_back(width, kNoLevel);
        std::vector<float>& maxima = _blocks[static_cast<std::size_t>(block - _firstBlock)];
        const std::vector<float>& levels = store.record(static_cast<std::size_t>(serial - firstLive)).levels;
        // A NaN maximum takes the first numeric level. A NaN level never replaces a number.
        for (std::size_t k = 0; k < width && k < levels.size(); ++k)
            if (levels[k] > maxima[k] || (std::isnan(maxima[k]) && !std::isnan(levels[k])))
                maxima[k] = levels[k];
    }
    _syncedSerial = appended;
    // Blocks whose sweeps are all gone.
    while (!_blocks.empty() && (_firstBlock + 1) * kBlockSweeps <= firstLive) {
        // A front block goes only once all its serials are below firstLive. A partly evicted block
        // keeps maxima from sweeps that are gone, which only weakens its skip test, because
        // searchBin clamps its scan to live serials.
        _blocks.pop_front();
        ++_firstBlock;
    }
}

void WaterfallPeaks::searchBin(const SweepStore& store, int32_t bin, float lower, Group& group)
{
    clear(group);
    _sweepsRead = 0;
    syncBlocks(store);
    // The blocks are synced before the bin check, so they stay current even while the cursor is
    // off the band.
    if (bin < 0 || bin >= store.valuesPerSweep())
        return;
    const uint64_t appended = store.appendedCount();
    const uint64_t firstLive = appended - store.recordCount();
    // Goes newest block first, and newest sweep first inside each block. Ties therefore go to the
    // newer sweep, and strong recent levels fill the group early, so more older blocks can be
    // skipped.
    for (std::size_t b = _blocks.size(); b-- > 0;) {
        const float maximum = _blocks[b][static_cast<std::size_t>(bin)];
        if (!candidate(maximum, lower))
            continue;
        // Full, and nothing in the block beats the fifth: nothing enters.
        if (group[kEntries - 1].bin >= 0 && !(maximum > group[kEntries - 1].level))
            continue;
        // Example: with firstLive 600 and appended 900, block 2 is scanned from serial 767 down to
        // 600.
        const uint64_t blockStart = std::max((_firstBlock + b) * kBlockSweeps, firstLive);
        const uint64_t blockEnd = std::min((_firstBlock + b + 1) * kBlockSweeps, appended);
        // The index is appended - 1 - serial, so the newest sweep gets 0; this equals walkBin's
        // count - 1 - record index.
        for (uint64_t serial = blockEnd; serial-- > blockStart;) {
            const float level = store.record(static_cast<std::size_t>(serial - firstLive)).levels[bin];
            ++_sweepsRead;
            if (candidate(level, lower))
                insert(group, static_cast<int32_t>(appended - 1 - serial), level);
        }
    }
}

bool WaterfallPeaks::update(const SweepStore& store, const Query& query)
{
    bool searched = false;
    const uint64_t appended = store.appendedCount();
    const uint64_t firstLive = appended - store.recordCount();
    // g = 0 and 2 are time cursors 0 and 1, and g = 1 and 3 are frequency cursors 0 and 1, so
    // cursor = g / 2.
    for (int g = 0; g < kGroups; ++g) {
        const int cursor = g / 2;
        Inputs in;
        in.valid = true;
        in.resets = store.resetCount();
        in.bins = query.bins;
        in.lower = query.lower;
        if (g % 2 == 0) {
            // A time cursor reads the sweeps of its row and the next one.
            const int64_t start = query.rowStart[cursor];
            in.key = start;
            // Adding firstLive turns indices into serials, so evictions in front of the row do not
            // change them. last is the first sweep at or after the row's end, or appended when
            // there is none yet, so that sweep's arrival triggers one more search that includes
            // it.
            in.first = firstLive + firstAtOrAfter(store, start);
            in.last = firstLive + firstAtOrAfter(store, start + query.rowInterval);
        } else {
            // A frequency cursor reads every stored sweep at its bin.
            in.key = query.cursorBin[cursor];
            in.lastBin = query.lastBin;
            // Every appended or evicted sweep changes these, so a frequency group searches again
            // on each new sweep; the block maxima keep that cheap.
            in.first = firstLive;
            in.last = appended;
        }
        // Unchanged inputs keep the previous five entries.
        if (in == _inputs[g])
            continue;
        _inputs[g] = in;
        searched = true;
        if (g % 2 == 0) {
            searchRow(store, in.key, in.key + query.rowInterval, query.bins, query.lower, _groups[g]);
            continue;
        }
        const int32_t bin = query.cursorBin[cursor];
        // A cursor off the band, or at or past lastBin, clears the group. Its Inputs are stored,
        // so the group is not cleared again until something changes.
        if (bin < 0 || bin >= query.lastBin || bin >= query.bins)
            clear(_groups[g]);
        else
            searchBin(store, bin, query.lower, _groups[g]);
    }
    return searched;
}
