// The waterfall's peak search without a display: the order of the five
// entries, the sweeps each cursor reads, and the pruned frequency search
// against a plain walk over every sweep.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "SweepStore.h"
#include "WaterfallPeaks.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

std::vector<std::pair<int32_t, float>> entries(const WaterfallPeaks::Group& group)
{
    std::vector<std::pair<int32_t, float>> out;
    for (const PeakEntry& e : group)
        if (e.bin >= 0)
            out.emplace_back(e.bin, e.level);
    return out;
}

using Entries = std::vector<std::pair<int32_t, float>>;

TEST(WaterfallPeaksTest, FiveEntriesInDescendingOrderTiesToTheEarlierCandidate)
{
    WaterfallPeaks::Group group;
    WaterfallPeaks::clear(group);
    const std::pair<int32_t, float> candidates[] = {{1, -50}, {2, -40}, {3, -50}, {4, -60}, {5, -40},
                                                    {6, -70}, {7, -45}, {8, -60}};
    for (const auto& c : candidates)
        WaterfallPeaks::insert(group, c.first, c.second);
    EXPECT_EQ(entries(group), (Entries{{2, -40}, {5, -40}, {7, -45}, {1, -50}, {3, -50}}));
}

TEST(WaterfallPeaksTest, TimeCursorReadsItsRowAndTheFirstSweepAfterIt)
{
    SweepStore store(4);
    auto add = [&](int64_t t, std::vector<float> levels) { store.append(levels.data(), 4, t); };
    add(900, {-10, -10, -10, -10}); // before the row
    add(1000, {-50, -30, kNaN, -90});
    add(1400, {-30, -60, -20, -95});
    add(2000, {-35, -80, -80, -25}); // the first sweep of the next row
    add(2100, {-1, -1, -1, -1});     // not read
    WaterfallPeaks::Group group;
    WaterfallPeaks::searchRow(store, 1000, 2000, 4, -60.0f, group);
    // Among equal levels the earlier candidate (older sweep, then lower bin)
    // stays first; NaN and levels below the limit are left out.
    EXPECT_EQ(entries(group), (Entries{{2, -20}, {3, -25}, {1, -30}, {0, -30}, {0, -35}}));
    // Only three bins of the band: bin 3 is never read.
    WaterfallPeaks::searchRow(store, 1000, 2000, 3, -60.0f, group);
    EXPECT_EQ(entries(group), (Entries{{2, -20}, {1, -30}, {0, -30}, {0, -35}, {0, -50}}));
    // A row without sweeps finds nothing, even with one after it.
    WaterfallPeaks::searchRow(store, 1500, 1900, 4, -100.0f, group);
    EXPECT_TRUE(entries(group).empty());
    // The newest row, with no sweep after it.
    WaterfallPeaks::searchRow(store, 2000, 3000, 4, -100.0f, group);
    EXPECT_EQ(entries(group).size(), 5u);
    EXPECT_EQ(entries(group)[0], (std::pair<int32_t, float>{0, -1}));
}

TEST(WaterfallPeaksTest, FrequencyCursorsAndWhatTheyDependOn)
{
    SweepStore store(8);
    for (int i = 0; i < 10; ++i) {
        std::vector<float> levels(8, -80.0f);
        levels[2] = i == 3 || i == 7 ? -20.0f : -70.0f + i; // a tie between sweeps 3 and 7
        store.append(levels.data(), 8, i * 100);
    }
    WaterfallPeaks peaks;
    WaterfallPeaks::Query query;
    query.rowStart[0] = query.rowStart[1] = 0;
    query.rowInterval = 100;
    query.cursorBin[0] = 2;
    query.cursorBin[1] = 7; // the last bin: nothing
    query.bins = 8;
    query.lastBin = 7;
    query.lower = -85.0f;
    EXPECT_TRUE(peaks.update(store, query));
    // Counted back from the newest sweep; the tie goes to the newer one.
    EXPECT_EQ(entries(peaks.group(1)), (Entries{{2, -20}, {6, -20}, {0, -61}, {1, -62}, {3, -64}}));
    EXPECT_TRUE(entries(peaks.group(3)).empty()) << "a cursor at or past the last bin";
    // Nothing changed: nothing searched again.
    EXPECT_FALSE(peaks.update(store, query));
    // A new sweep: searched again, the indexes move on.
    std::vector<float> levels(8, -10.0f);
    store.append(levels.data(), 8, 1000);
    EXPECT_TRUE(peaks.update(store, query));
    EXPECT_EQ(entries(peaks.group(1)).front(), (std::pair<int32_t, float>{0, -10}));
    EXPECT_EQ(entries(peaks.group(1))[1], (std::pair<int32_t, float>{3, -20}));
    // A higher lower limit is an input too.
    query.lower = -15.0f;
    EXPECT_TRUE(peaks.update(store, query));
    EXPECT_EQ(entries(peaks.group(1)), (Entries{{0, -10}}));
}

TEST(WaterfallPeaksTest, PrunedFrequencySearchEqualsThePlainWalk)
{
    constexpr int kBins = 16;
    SweepStore store(kBins);
    store.maxRecords = 3000; // the oldest are dropped on the way
    std::mt19937 random(7);
    std::normal_distribution<float> noise(-85.0f, 4.0f);
    WaterfallPeaks peaks;
    for (int i = 0; i < 5000; ++i) {
        std::vector<float> levels(kBins);
        for (float& v : levels)
            v = random() % 50 == 0 ? kNaN : std::round(noise(random)); // whole dB: many ties
        if (i % 997 == 0)
            levels[5] = -30.0f; // rare strong bursts
        store.append(levels.data(), kBins, i * 100);
        if (i % 250 != 249)
            continue;
        for (int bin : {0, 5, 15})
            for (float lower : {-200.0f, -85.0f, -60.0f}) {
                WaterfallPeaks::Group pruned, plain;
                peaks.searchBin(store, bin, lower, pruned);
                WaterfallPeaks::walkBin(store, bin, lower, plain);
                ASSERT_EQ(entries(pruned), entries(plain)) << "sweep " << i << ", bin " << bin << ", " << lower;
            }
    }
    // Five strong sweeps among the newest: every older block is skipped.
    for (int i = 0; i < 256; ++i) {
        std::vector<float> levels(kBins, std::round(noise(random)));
        if (i % 50 == 0)
            levels[5] = -20.0f;
        store.append(levels.data(), kBins, (5000 + i) * 100);
    }
    WaterfallPeaks::Group group;
    peaks.searchBin(store, 5, -85.0f, group);
    EXPECT_EQ(entries(group).front().second, -20.0f);
    EXPECT_LE(peaks.sweepsReadLastSearch(), 2 * WaterfallPeaks::kBlockSweeps);
    // A reset empties it.
    store.reset();
    peaks.searchBin(store, 5, -200.0f, group);
    EXPECT_TRUE(entries(group).empty());
}

} // namespace
