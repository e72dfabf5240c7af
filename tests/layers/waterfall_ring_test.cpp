// The waterfall's rows without a display: row interval and span, the colour
// index, and the ring painted step by step against a full repaint of the
// window from the stored sweeps.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <vector>

#include "SweepStore.h"
#include "WaterfallRing.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(WaterfallRingTest, RowIntervalSpanAndRowCount)
{
    struct Case {
        int64_t duration;
        double pixels;
        int64_t interval, span;
        int32_t rows;
    };
    const Case cases[] = {
        {600000, 600.0, 2000, 600000, 302},     // 10 min on 600 px
        {60000, 3000.0, 50, 60000, 1202},       // 1 min on 3000 px: 40 ms, raised to 50
        {10800000, 563.0, 38365, 10800000, 284}, // 3 h on the waterfall pane
        {30000, 600.0, 100, 60000, 302},        // under a minute: drawn as one, rows for 30 s
        {600000, 599.2, 2000, 600000, 302},     // part of a pixel counts as a pixel
        {600000, 0.0, 1200000, 600000, 3},      // no height: one pixel
        {600000, std::nan(""), 1200000, 600000, 3},
        {20000000, 600.0, 66666, 10800000, 165}, // above three hours: three hours shown
        {0, 600.0, 50, 60000, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.duration << " ms on " << c.pixels << " px");
        const int64_t interval = WaterfallRing::rowInterval(c.duration, c.pixels);
        EXPECT_EQ(interval, c.interval);
        EXPECT_EQ(WaterfallRing::timeSpan(c.duration), c.span);
        EXPECT_EQ(WaterfallRing::rowCount(c.duration, interval), c.rows);
    }
}

TEST(WaterfallRingTest, ColourIndex)
{
    struct Case {
        float level, lower, upper;
        int index;
    };
    const Case cases[] = {
        {-85.0f, -85.0f, -37.0f, 0},     // at the lower limit: transparent in the texture
        {-85.01f, -85.0f, -37.0f, -1},   // below it: nothing
        {-37.0f, -85.0f, -37.0f, 255},   // at the upper limit
        {10.0f, -85.0f, -37.0f, 255},    // above it
        {-61.0f, -85.0f, -37.0f, 127},   // halfway: 127.5
        {-37.0001f, -85.0f, -37.0f, 254},
        {kNaN, -85.0f, -37.0f, -1},      // a bin the sweep lacked
        {-50.0f, -50.0f, -50.0f, 255},   // equal limits: nothing in between
        {-50.1f, -50.0f, -50.0f, -1},
        {-60.0f, -50.0f, -70.0f, -1},    // crossed limits
        {-40.0f, -50.0f, -70.0f, 255},
        {-60.0f, kNaN, -37.0f, -1},
        {std::numeric_limits<float>::infinity(), -85.0f, -37.0f, 255},
        {-std::numeric_limits<float>::infinity(), -85.0f, -37.0f, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WaterfallRing::colourIndex(c.level, c.lower, c.upper), c.index)
            << c.level << " in " << c.lower << ".." << c.upper;
}

// A full repaint of the window, step by step as the drawing rules give it,
// over one tall texture: the colour index of every cell of the whole rows
// of the window (0 transparent), oldest row first. Sweeps after the row
// holding the position (a replay that moved back) are not shown yet.
struct Repaint {
    int64_t firstRow; // absolute row (from the anchor) of the window's first row
    std::vector<std::vector<int>> rows;
};

Repaint repaint(const SweepStore& store, int64_t anchor, int64_t position, int64_t duration, int64_t interval,
                int bins, int lastBin, float period, float lower, float upper)
{
    int64_t from = std::max(position - duration, anchor);
    from -= (from - anchor) % interval;
    const int64_t whole = (position - from) / interval;
    std::map<int64_t, std::vector<int>> cells;
    auto row = [&](int64_t r) -> std::vector<int>& {
        auto& cellsOfRow = cells[r];
        cellsOfRow.resize(static_cast<std::size_t>(bins), 0);
        return cellsOfRow;
    };
    int64_t lastRow = -1;
    for (const SweepRecord& record : store.records()) {
        if (record.timestamp < from)
            continue;
        const int64_t r = (record.timestamp - from) / interval;
        if (r > whole)
            continue;
        std::vector<int>& target = row(r);
        for (int k = 0; k < bins && k <= lastBin; ++k) {
            const int index = WaterfallRing::colourIndex(record.levels[static_cast<std::size_t>(k)], lower, upper);
            if (index >= 0)
                target[static_cast<std::size_t>(k)] = std::max(target[static_cast<std::size_t>(k)], index);
        }
        if (r > lastRow) {
            const bool fill = static_cast<double>((r - lastRow) * interval) <= 2.0 * period * 1000.0;
            for (int64_t gap = lastRow + 1; gap < r; ++gap)
                row(gap) = fill ? row(r) : std::vector<int>(static_cast<std::size_t>(bins), 0);
            lastRow = r;
        }
    }
    Repaint out;
    out.firstRow = (from - anchor) / interval;
    for (int64_t r = 0; r < whole; ++r)
        out.rows.push_back(row(r));
    return out;
}

// The ring's cells as colour indices, 0 for transparent.
std::vector<int> ringRow(const WaterfallRing& ring, int64_t row, float lower, float upper)
{
    const float* levels = ring.rowLevels(row);
    std::vector<int> out;
    if (!levels)
        return out;
    for (int k = 0; k < ring.layout().bins; ++k)
        out.push_back(std::max(WaterfallRing::colourIndex(levels[k], lower, upper), 0));
    return out;
}

TEST(WaterfallRingTest, PaintedStepByStepItEqualsAFullRepaint)
{
    constexpr int kBins = 24;
    constexpr int64_t kAnchor = 1'000'000;
    WaterfallRing::Layout layout;
    layout.duration = 60000;
    layout.rowInterval = 50;
    layout.bins = kBins;
    layout.lastBin = 19; // bins 20.. never painted
    layout.sweepPeriod = 0.125f; // exact in binary, so a gap of 250 ms is exactly two periods
    // A gap fill spans at most 2 × 125 / 50 rows: the oldest rows of a
    // window whose start moved may keep what the earlier start gave them.
    const int64_t oldestRowsThatMayDiffer = 5;

    SweepStore store(kBins);
    WaterfallRing ring;
    std::mt19937 random(20);
    std::uniform_real_distribution<float> level(-100.0f, -20.0f);
    // Gaps up to two periods (filled: 150 and 250 ms among them), longer
    // ones (300 and 500 ms: left empty), simultaneous sweeps and gaps off the
    // row grid.
    const int64_t gaps[] = {100, 125, 125, 150, 500, 0, 50, 250, 300, 130, 70, 100};
    auto appendSweep = [&](int64_t t) {
        std::vector<float> levels(kBins);
        for (float& v : levels)
            v = random() % 11 == 0 ? kNaN : level(random);
        store.append(levels.data(), kBins, t);
    };

    int64_t position = kAnchor + 500;
    int64_t nextSweep = kAnchor + 20;
    float lower = -85.0f, upper = -37.0f;
    int rebuilds = 0;
    for (int step = 0; step < 1500; ++step) {
        // Time moves on by a random part of a second; the sweeps up to now
        // arrive in a batch.
        position += static_cast<int64_t>(random() % 400);
        while (nextSweep <= position) {
            appendSweep(nextSweep);
            nextSweep += gaps[random() % 12];
        }
        if (step == 300) // one sweep out of order, well inside the window
            appendSweep(position - 20000);
        if (step == 600) {
            lower = -70.0f; // a limit change only recolours
            upper = -60.0f;
        }
        if (step == 800) { // the stores are cleared
            store.reset();
            nextSweep = position - 3000; // and refilled with the recent past
            while (nextSweep <= position) {
                appendSweep(nextSweep);
                nextSweep += gaps[random() % 12];
            }
        }
        if (step == 1100)
            position -= 30000; // moved back in a replay: the sweeps after it wait
        const bool rebuilt = ring.update(store, layout, position, kAnchor);
        rebuilds += rebuilt;

        const Repaint expected =
            repaint(store, kAnchor, position, layout.duration, layout.rowInterval, kBins, layout.lastBin,
                    layout.sweepPeriod, lower, upper);
        ASSERT_EQ(expected.firstRow, ring.windowStartRow()) << "step " << step;
        ASSERT_EQ(expected.firstRow + static_cast<int64_t>(expected.rows.size()) - 1, ring.newestRow());
        const std::size_t skip = rebuilt ? 0 : oldestRowsThatMayDiffer;
        for (std::size_t q = skip; q < expected.rows.size(); ++q)
            ASSERT_EQ(ringRow(ring, expected.firstRow + static_cast<int64_t>(q), lower, upper), expected.rows[q])
                << "step " << step << ", row " << q << " of " << expected.rows.size();
    }
    // Built once at the start, after the reset and after moving back; the
    // rest was painted row by row.
    EXPECT_EQ(rebuilds, 3);
}

TEST(WaterfallRingTest, AdvancingPaintsAndClearsOnlyTheRowsThatChange)
{
    SweepStore store(4);
    WaterfallRing::Layout layout;
    layout.duration = 60000;
    layout.rowInterval = 1000;
    layout.bins = 4;
    layout.lastBin = 3;
    layout.sweepPeriod = 1.0f;
    WaterfallRing ring;
    const float levels[4] = {-50, -50, -50, -50};
    for (int64_t t = 0; t <= 30000; t += 1000) // the last in the partial row
        store.append(levels, 4, t);
    ring.update(store, layout, 30500, 0);
    EXPECT_EQ(ring.rowCount(), 62);
    EXPECT_EQ(ring.newestRow(), 29);
    ring.clearDirty();

    // Half a row later: nothing new.
    ring.update(store, layout, 30900, 0);
    EXPECT_FALSE(ring.anyDirty());
    // A row later with a sweep: the row entering is cleared, then painted.
    store.append(levels, 4, 31000);
    ring.update(store, layout, 31100, 0);
    EXPECT_EQ(ring.newestRow(), 30);
    std::vector<int> dirty;
    for (int32_t slot = 0; slot < ring.rowCount(); ++slot)
        if (ring.dirtySlots()[static_cast<std::size_t>(slot)])
            dirty.push_back(slot);
    EXPECT_EQ(dirty, (std::vector<int>{ring.slotOf(31)}));
    EXPECT_EQ(ring.rowLevels(31)[0], -50.0f);
    // A row in which nothing arrived enters empty, even where the slot held
    // an old row.
    ring.clearDirty();
    ring.update(store, layout, 32100, 0);
    EXPECT_TRUE(std::isnan(ring.rowLevels(32)[0]));
    EXPECT_TRUE(ring.dirtySlots()[static_cast<std::size_t>(ring.slotOf(32))]);
    // A sweep ahead of the position waits for it.
    store.append(levels, 4, 40000);
    ring.update(store, layout, 32200, 0);
    EXPECT_EQ(ring.rowLevels(40), nullptr);
    ring.update(store, layout, 40100, 0);
    EXPECT_EQ(ring.rowLevels(40)[0], -50.0f);
}

} // namespace
