#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class SweepStore;

// The cells of a waterfall pane, without a display: one row per row
// interval, one cell per frequency bin, each cell holding the strongest
// level any sweep of that row reached in that bin (NaN: none). The colour
// of a cell follows from its level and the colour limits, so a change of
// colour map or limits only recolours.
//
// Rows sit on a grid anchored at a fixed time (the recorded start when the
// ring was built): row r covers anchor + r·interval to anchor + (r+1)·interval.
// The ring keeps the newest rowCount() rows, each in slot r mod rowCount(),
// so a row keeps its slot as time advances: advancing paints only the sweeps
// appended since, clears the rows that enter and marks every slot it
// touched, and only those need uploading.
//
// The window ends at the position (the newest time shown, at the pane's top
// edge) and starts `duration` earlier, or at the recorded start when that is
// later. Rows of the window, as a full repaint from the stored sweeps would
// give them: sweeps before the window are skipped; a sweep raises its row's
// cells (bins up to the band's last bin); the rows between it and the row
// of the sweep before it copy its row when the gap is at most two sweep
// periods and stay empty otherwise; rows after the newest sweep stay empty.
// The row holding the position is partial and not shown. Near the window
// start the gap rule looks at the sweeps painted before the start moved, so
// the oldest rows may differ from a repaint.
//
// The caller holds AppState::sweepMutex around every call that reads the
// store.
class WaterfallRing {
public:
    static constexpr int64_t kMinRowInterval = 50;      // ms
    static constexpr int64_t kMinSpan = 60000;          // ms: the pane covers at least a minute
    static constexpr int64_t kMaxSpan = 10800000;       // and at most three hours

    // What the ring is built for; a change of any field needs a rebuild.
    struct Layout {
        int64_t rowInterval = kMinRowInterval; // ms per row
        int64_t duration = kMinSpan;           // ms: the window's length
        int32_t bins = 0;                      // cells per row
        int32_t lastBin = 0;                   // the highest bin painted
        float sweepPeriod = 0.1f;              // seconds between two sweeps
        bool operator==(const Layout& o) const;
        bool operator!=(const Layout& o) const { return !(*this == o); }
    };

    // About one row per two device pixels of pane height: the integer part of
    // 2 × duration / ⌈height⌉ ms, at least 50 ms. A pane under one device
    // pixel counts as one pixel.
    static int64_t rowInterval(int64_t duration, double paneDevicePixels);
    // The time the pane's height stands for: the duration within 1 minute
    // .. 3 hours.
    static int64_t timeSpan(int64_t duration);
    // Rows the ring keeps: ⌈min(duration, timeSpan) / interval⌉ + 2 (the
    // window, the row cut at its start and the partial row at its end).
    static int32_t rowCount(int64_t duration, int64_t rowInterval);
    // Colour index of a level: -1 for none (below the lower limit, or no
    // number), 255 at or above the upper limit, otherwise the integer part
    // of (level − lower) × 255 / (upper − lower). Limits that meet or cross
    // leave nothing in between.
    static int colourIndex(float level, float lower, float upper);

    // Brings the ring to `position`: advances it when it is built for this
    // layout and this store's contents (no reset since) and the position has
    // not moved back; otherwise rebuilds it anchored at the recorded start.
    // True when it rebuilt.
    bool update(const SweepStore& store, const Layout& layout, int64_t position, int64_t recordedStart);
    // Builds the ring for `layout`, anchored at `anchor`, and paints the
    // window that ends at `position` from the store.
    void rebuild(const SweepStore& store, const Layout& layout, int64_t anchor, int64_t position,
                 int64_t recordedStart);
    // Moves the window's end to `position` (not earlier than the last one:
    // that needs a rebuild), clears the rows that enter and paints the
    // sweeps appended since the last call. Sweeps beyond the partial row
    // wait until the position reaches them.
    void advance(const SweepStore& store, int64_t position, int64_t recordedStart);

    bool built() const { return _rows > 0; }
    const Layout& layout() const { return _layout; }
    int32_t rowCount() const { return _rows; }
    int64_t anchor() const { return _anchor; }
    int64_t position() const { return _position; }
    // The row a time falls in.
    int64_t rowOf(int64_t time) const;
    // The newest whole row, shown at the top edge: the one before the row
    // holding the position.
    int64_t newestRow() const { return _topRow - 1; }
    // The window's first row.
    int64_t windowStartRow() const { return _windowStartRow; }
    // The oldest row that may be shown: the window's first, or the oldest
    // the ring still holds.
    int64_t oldestRow() const;
    // Slot of a row (any row number).
    int32_t slotOf(int64_t row) const;
    // The cells of a row of the ring, `bins` levels; null for a row the ring
    // does not hold (older than oldestRow's slot reach, or newer than the
    // partial row).
    const float* rowLevels(int64_t row) const;
    const float* slotLevels(int32_t slot) const { return &_cells[static_cast<std::size_t>(slot) * _layout.bins]; }

    // Slots painted or cleared since the flags were last cleared (1 each).
    const std::vector<uint8_t>& dirtySlots() const { return _dirty; }
    bool anyDirty() const { return _anyDirty; }
    void markAllDirty();
    void clearDirty();

private:
    // Records before the first of the window that a rebuild reads anyway.
    static constexpr std::ptrdiff_t kDisorderMargin = 64;

    // Clears the slots of the rows after the current top up to `top`.
    void raiseTop(int64_t top);
    void updateWindowStart(int64_t recordedStart);
    // Paints records from the next unpainted one; stops at a sweep beyond
    // the partial row.
    void paintFrom(const SweepStore& store);
    float* rowCells(int64_t row) { return &_cells[static_cast<std::size_t>(slotOf(row)) * _layout.bins]; }
    void clearRow(int64_t row);
    void markDirty(int64_t row);

    Layout _layout;
    int32_t _rows = 0;
    int64_t _anchor = 0;
    int64_t _position = 0;
    int64_t _topRow = 0;          // the partial row, holding the position
    int64_t _windowStartRow = 0;
    int64_t _lastRow = 0;         // the row of the last sweep painted in time order
    uint64_t _nextSerial = 0;     // the next record to paint, as counted by SweepStore::appendedCount
    uint32_t _storeResets = 0;    // the store's reset count when built
    std::vector<float> _cells;    // rows × bins, slot-major
    std::vector<uint8_t> _dirty;  // per slot
    bool _anyDirty = false;
};
