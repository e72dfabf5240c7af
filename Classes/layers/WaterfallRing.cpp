/*
 * Keeps a ring of _rows rows of per-bin maximum levels; each row spans rowInterval of timestamp
 * time, counted from an anchor. Sweeps are painted from the store in serial order. update advances
 * the existing ring when the layout is the same, the store has not been reset and the position has
 * not moved back. Otherwise it rebuilds from the stored records, anchored at recordedStart.
 * advance raises the top row to the position's row, clearing the rows it enters, then moves the
 * window start and paints. Changed slots are flagged in _dirty. A short time gap between sweeps is
 * filled with the later row's cells, and a longer gap is left NaN.
 */
#include "WaterfallRing.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "SweepStore.h"

namespace {

// An empty cell is NaN, which colourIndex maps to -1.
constexpr float kNoLevel = std::numeric_limits<float>::quiet_NaN();

// Floor division and modulo, also for times before the anchor.
int64_t floorDiv(int64_t a, int64_t b)
{
    // C++ division truncates toward zero: -7 / 3 gives -2 with remainder -1, and the correction
    // returns -3, so a time just before the anchor falls in row -1.
    const int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

} // namespace

bool WaterfallRing::Layout::operator==(const Layout& o) const
{
    // A NaN sweep period counts as unchanged; otherwise it would rebuild the ring every frame.
    return rowInterval == o.rowInterval && duration == o.duration && bins == o.bins && lastBin == o.lastBin &&
           (sweepPeriod == o.sweepPeriod || (std::isnan(sweepPeriod) && std::isnan(o.sweepPeriod)));
}

int64_t WaterfallRing::rowInterval(int64_t duration, double paneDevicePixels)
{
    // One row per two device pixels: 600 pixels give 300 rows, so a duration of 60000 gives 120000
    // / 600 = 200. The result is truncated and never falls below kMinRowInterval, including for a
    // zero duration or a result that is not a number.
    double pixels = std::ceil(paneDevicePixels);
    if (!(pixels >= 1.0))
        pixels = 1.0; // also NaN
    const double interval = 2.0 * static_cast<double>(std::max<int64_t>(duration, 0)) / pixels;
    if (!(interval >= static_cast<double>(kMinRowInterval)))
        return kMinRowInterval;
    return static_cast<int64_t>(interval);
}

int64_t WaterfallRing::timeSpan(int64_t duration)
{
    return std::clamp(duration, kMinSpan, kMaxSpan);
}

int32_t WaterfallRing::rowCount(int64_t duration, int64_t rowInterval)
{
    // Covers the duration, capped at kMaxSpan, in whole rows rounded up, plus two slots. For
    // example, 60000 at interval 200 gives 300 + 2 = 302 when 60000 is within kMaxSpan. A duration
    // below kMinSpan is kept as it is, and a negative one counts as 0.
    const int64_t shown = std::clamp<int64_t>(duration, 0, timeSpan(duration));
    const int64_t interval = std::max<int64_t>(rowInterval, 1);
    return static_cast<int32_t>((shown + interval - 1) / interval + 2);
}

int WaterfallRing::colourIndex(float level, float lower, float upper)
{
    if (!(level >= lower))
        return -1; // below the lower limit, or no number on either side
    if (level >= upper)
        return 255;
    // Here lower <= level < upper, so upper − lower > 0.
    const float scaled = (level - lower) * 255.0f / (upper - lower);
    // Example: lower -100, upper -20 and level -60 give 40 * 255 / 80 = 127.5, truncated to 127. A
    // NaN upper fails the test above and makes scaled NaN, which returns 0.
    if (!(scaled >= 0.0f))
        return 0;
    return scaled >= 255.0f ? 255 : static_cast<int>(scaled);
}

int64_t WaterfallRing::rowOf(int64_t time) const
{
    return floorDiv(time - _anchor, _layout.rowInterval);
}

int32_t WaterfallRing::slotOf(int64_t row) const
{
    // C++ % keeps the dividend's sign, so row -1 with 302 slots gives -1, which becomes slot 301.
    const int64_t slot = row % _rows;
    return static_cast<int32_t>(slot < 0 ? slot + _rows : slot);
}

int64_t WaterfallRing::oldestRow() const
{
    // Rows before the window start, or older than the oldest slot still holding its own row, are
    // not painted.
    return std::max(_windowStartRow, _topRow - _rows + 1);
}

const float* WaterfallRing::rowLevels(int64_t row) const
{
    // Returns only rows still held by a slot; a row in range that was never painted reads as NaN
    // cells.
    if (!built() || row > _topRow || row < _topRow - _rows + 1)
        return nullptr;
    return slotLevels(slotOf(row));
}

void WaterfallRing::markDirty(int64_t row)
{
    _dirty[static_cast<std::size_t>(slotOf(row))] = 1;
    _anyDirty = true;
}

void WaterfallRing::markAllDirty()
{
    std::fill(_dirty.begin(), _dirty.end(), 1);
    // An unbuilt ring has nothing to upload, so the flag stays false even though every slot is
    // marked.
    _anyDirty = built();
}

void WaterfallRing::clearDirty()
{
    std::fill(_dirty.begin(), _dirty.end(), 0);
    _anyDirty = false;
}

void WaterfallRing::clearRow(int64_t row)
{
    float* cells = rowCells(row);
    std::fill(cells, cells + _layout.bins, kNoLevel);
    markDirty(row);
}

bool WaterfallRing::update(const SweepStore& store, const Layout& layout, int64_t position, int64_t recordedStart)
{
    // Returns true only when it rebuilt, and the new anchor is then recordedStart.
    if (built() && layout == _layout && store.resetCount() == _storeResets && position >= _position) {
        advance(store, position, recordedStart);
        return false;
    }
    rebuild(store, layout, recordedStart, position, recordedStart);
    return true;
}

void WaterfallRing::rebuild(const SweepStore& store, const Layout& layout, int64_t anchor, int64_t position,
                            int64_t recordedStart)
{
    _layout = layout;
    _storeResets = store.resetCount();
    // An interval below 1 is raised to 1, so rowOf never divides by zero; negative bins become 0.
    _layout.rowInterval = std::max<int64_t>(layout.rowInterval, 1);
    _layout.bins = std::max(layout.bins, 0);
    _rows = rowCount(_layout.duration, _layout.rowInterval);
    _anchor = anchor;
    _position = position;
    _cells.assign(static_cast<std::size_t>(_rows) * _layout.bins, kNoLevel);
    // Every slot starts dirty, so the whole ring, NaN where unpainted, is uploaded after a
    // rebuild.
    _dirty.assign(static_cast<std::size_t>(_rows), 1);
    _anyDirty = true;
    _topRow = rowOf(position);
    updateWindowStart(recordedStart);
    // Setting _lastRow just before the window lets the first painted row fill a short gap back to
    // the window start.
    _lastRow = _windowStartRow - 1;

    // The first sweep of the window (the records are in time order), and a
    // few before it for sweeps slightly out of order: those before the
    // window are skipped.
    const int64_t windowStart = _anchor + _windowStartRow * _layout.rowInterval;
    const auto& records = store.records();
    const auto first = std::lower_bound(records.begin(), records.end(), windowStart,
                                        [](const auto& record, int64_t t) { return record.timestamp < t; });
    // Starts kDisorderMargin records before the first record at or after the window start (never
    // before record 0), then converts that index to a serial by adding the oldest live serial.
    const auto start = std::max<std::ptrdiff_t>(first - records.begin() - kDisorderMargin, 0);
    _nextSerial = store.appendedCount() - store.recordCount() + static_cast<uint64_t>(start);
    paintFrom(store);
}

void WaterfallRing::advance(const SweepStore& store, int64_t position, int64_t recordedStart)
{
    if (!built())
        return;
    // The position never moves back here, and update calls advance only when position >=
    // _position.
    _position = std::max(position, _position);
    raiseTop(rowOf(_position));
    updateWindowStart(recordedStart);
    paintFrom(store);
}

void WaterfallRing::raiseTop(int64_t top)
{
    if (top <= _topRow)
        return;
    // A jump past the whole ring clears every slot once.
    const int64_t from = std::max(_topRow + 1, top - _rows + 1);
    // Example: with 302 slots, a top row of 10 and a new top of 1000, rows 699 to 1000 are
    // cleared, one per slot, instead of 990 rows.
    for (int64_t row = from; row <= top; ++row)
        clearRow(row);
    _topRow = top;
}

void WaterfallRing::updateWindowStart(int64_t recordedStart)
{
    // The window starts duration before the position, but never before recordedStart.
    const int64_t from = std::max(_position - _layout.duration, recordedStart);
    _windowStartRow = rowOf(from);
}

void WaterfallRing::paintFrom(const SweepStore& store)
{
    const uint64_t firstSerial = store.appendedCount() - store.recordCount();
    // Sweeps already evicted from the store are skipped.
    _nextSerial = std::max(_nextSerial, firstSerial);
    const int32_t n = _layout.bins;
    // Only bins 0 to lastBin are painted, and at most the layout's bins. Gap rows, however, copy
    // all n bins of the row.
    const int32_t painted = std::clamp(_layout.lastBin + 1, 0, n);
    // Gaps up to two sweep periods times 1000 are bridged: with a period of 0.5 the limit is 1000.
    // A NaN period makes the limit NaN, so every gap is left empty.
    const double gapLimit = 2.0 * static_cast<double>(_layout.sweepPeriod) * 1000.0;
    while (_nextSerial < store.appendedCount()) {
        const SweepRecord& record = store.record(static_cast<std::size_t>(_nextSerial - firstSerial));
        const int64_t r = rowOf(record.timestamp);
        if (r > _topRow)
            return; // beyond the partial row: painted once the position gets there
        // The serial is consumed before the window test, so a sweep before the window is skipped
        // for good.
        ++_nextSerial;
        if (r < oldestRow())
            continue; // before the window
        float* cells = rowCells(r);
        const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(painted), record.levels.size());
        for (std::size_t k = 0; k < count; ++k) {
            const float v = record.levels[k];
            // NaN levels (bins the sweep lacked) never raise a cell.
            if (v > cells[k] || (std::isnan(cells[k]) && !std::isnan(v)))
                cells[k] = v;
        }
        markDirty(r);
        // The gap since the last sweep in time order, counted from the row
        // before the window when that sweep lies before it.
        const int64_t last = std::max(_lastRow, _windowStartRow - 1);
        if (r <= last)
            continue; // an earlier row (a sweep out of order), or the same one
        // Example: last 10, r 14 and interval 200 give 4 * 200 = 800, which is within a limit of
        // 1000. Rows 11 to 13 then copy row 14's cells, including levels from earlier sweeps of
        // row 14.
        const bool fill = static_cast<double>(r - last) * static_cast<double>(_layout.rowInterval) <= gapLimit;
        // Gap rows older than the oldest slot are skipped, so a long gap never writes a slot
        // twice.
        for (int64_t gap = std::max(last + 1, _topRow - _rows + 1); gap < r; ++gap) {
            float* gapCells = rowCells(gap);
            if (fill)
                std::copy(cells, cells + n, gapCells);
            else
                std::fill(gapCells, gapCells + n, kNoLevel);
            markDirty(gap);
        }
        // _lastRow only moves forward. A late sweep for an earlier row is still painted into that
        // row, but it never starts gap filling.
        _lastRow = r;
    }
}
