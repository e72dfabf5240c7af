// The application state: defaults, derived look-ups, scale stepping, the
// sweep stores and the resets.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>
#include <vector>

#include "AppState.h"
#include "SettingsCodec.h"
#include "UsageCounters.h"
#include "support/CoreTestSupport.h"

namespace {

// Quiet NaN used to plant empty levels. Every NaN check below uses std::isnan, because NaN never
// compares equal.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Each test starts with `startFromEmptyStore()`, so no value written by an earlier run's key-value
// store leaks in.
class AppStateTest : public ::testing::Test {
protected:
    void SetUp() override { startFromEmptyStore(); }
    // Binds to the object `getInstance()` returns; the first test checks it is the same address on
    // every call.
    AppState& state = *AppState::getInstance();
};

// Pins the defaults other code relies on. Examples: the amplitude scale index starts at -1 while
// the time scale index starts at 15; the 6 GHz store keeps 216010 records; the measured levels
// start as NaN until a reading arrives.
TEST_F(AppStateTest, OneInstanceWithTheDocumentedDefaults)
{
    EXPECT_EQ(AppState::getInstance(), &state);
    EXPECT_EQ(state.common_settings.display_mode, 1);
    EXPECT_EQ(state.spectrum_settings.band, 0);
    EXPECT_EQ(state.spectrum_settings.paneLayout, 2);
    EXPECT_EQ(state.spectrum_settings.traceKinds[0], 6);
    EXPECT_EQ(state.spectrum_settings.traceKinds[1], 0);
    EXPECT_EQ(state.spectrum_settings.traceKinds[2], 0);
    EXPECT_EQ(state.power_setting.timeScaleIndex, 15);
    EXPECT_EQ(state.power_setting.amplitudeScaleIndex, -1);
    EXPECT_EQ(state.demo.demoInternalHardware, 0);
    EXPECT_EQ(state.power_channel.color[1], 255);
    EXPECT_FALSE(state.reference_channel.visible);
    EXPECT_EQ(state.sweepStore5GHz.valuesPerSweep(), 512);
    EXPECT_EQ(state.sweepStore6GHz.maxRecords, 216010);
    EXPECT_TRUE(std::isnan(state.noiseFloorLevel.load()));
    EXPECT_TRUE(std::isnan(state.batteryVoltage.load()));
    // Every power measurement slot starts as NaN, not 0, so an unread slot cannot pass for a real
    // 0 level.
    for (float m : state.powerMeasurements)
        EXPECT_TRUE(std::isnan(m));
}

// Only mode 0 leaves the spectrum view; any other byte value, up to 255, selects it.
TEST_F(AppStateTest, EveryDisplayModeButZeroIsTheSpectrumView)
{
    // Iterating as uint8_t covers the top value 255 that the field can hold.
    for (uint8_t mode : {0, 1, 2, 255}) {
        state.common_settings.display_mode = mode;
        EXPECT_EQ(state.isSpectrumMode(), mode != 0) << int(mode);
    }
}

// Dirties settings, cursors, account, hardware and accessory state. It then shows the reset clears
// the first three and keeps the hardware description and accessory flag.
TEST_F(AppStateTest, ResetSettingsTouchesOnlySettings)
{
    state.spectrum_settings.band = 3;
    state.cursors.on = 1;
    state.accountInfo.name = "x";
    state.hardwareInfo.product = 7;
    state.accessoryConnected = true;
    state.resetSettings();
    // Comparing encoded bytes against a default-built value checks every encoded field at once
    // rather than one by one.
    EXPECT_EQ(SettingsCodec::encodeSpectrum(state.spectrum_settings), SettingsCodec::encodeSpectrum({}));
    EXPECT_EQ(SettingsCodec::encodeCursors(state.cursors), SettingsCodec::encodeCursors({}));
    EXPECT_EQ(state.accountInfo.name, "");
    EXPECT_EQ(state.hardwareInfo.product, 7);
    EXPECT_TRUE(state.accessoryConnected);
}

// The look-up clamps the index into the scale list, but stepping moves the stored index as it is.
// Example: with 3 scales and index 15, the current scale reads 3.0, next refuses, and previous
// moves to 14, not 1. With no scales the look-up gives 0 and nothing moves.
TEST_F(AppStateTest, ScaleStepping)
{
    // `nextMoves` and `previousMoves` are the returned flags; `afterNext` and `afterPrevious` are
    // where the stored index must end.
    struct Case {
        std::vector<float> scales;
        int32_t index;
        float current;
        bool nextMoves;
        int32_t afterNext;
        bool previousMoves;
        int32_t afterPrevious;
    };
    const Case cases[] = {
        {{}, 15, 0.0f, false, 15, false, 15},
        {{}, -1, 0.0f, false, -1, false, -1},
        {{1, 2, 3}, -1, 1.0f, true, 0, false, -1}, // -1 steps to 0 through the unsigned comparison
        {{1, 2, 3}, 0, 1.0f, true, 1, false, 0},
        {{1, 2, 3}, 1, 2.0f, true, 2, true, 0},
        {{1, 2, 3}, 2, 3.0f, false, 2, true, 1},
        {{1, 2, 3}, 15, 3.0f, false, 15, true, 14}, // clamped look-up
        {{1, 2, 3}, -5, 1.0f, false, -5, false, -5},
    };
    // The time and the amplitude scales step alike.
    struct Axis {
        // Member pointers let one case table drive both the time and the amplitude axis.
        std::vector<float> HardwareInfo::*scales;
        int32_t PowerSettings::*index;
        float (AppState::*current)() const;
        bool (AppState::*next)();
        bool (AppState::*previous)();
    };
    const Axis axes[] = {
        {&HardwareInfo::timeScales, &PowerSettings::timeScaleIndex, &AppState::currentTimeScale,
         &AppState::nextTimeScale, &AppState::previousTimeScale},
        {&HardwareInfo::amplitudeScales, &PowerSettings::amplitudeScaleIndex, &AppState::currentAmplitudeScale,
         &AppState::nextAmplitudeScale, &AppState::previousAmplitudeScale},
    };
    // A pointer is kept so the `->*` calls through member-function pointers read plainly.
    AppState* s = &state;
    for (const Axis& axis : axes) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.scales.size() << " scales, index " << c.index);
            // Writes through the member pointer into the axis's scale list.
            s->hardwareInfo.*axis.scales = c.scales;
            // A reference to the stored index, so its value can be read after each step.
            int32_t& index = s->power_setting.*axis.index;
            index = c.index;
            EXPECT_EQ((s->*axis.current)(), c.current);
            EXPECT_EQ((s->*axis.next)(), c.nextMoves);
            EXPECT_EQ(index, c.afterNext);
            // Restored before stepping back, so previous starts from the same index that next did.
            index = c.index;
            EXPECT_EQ((s->*axis.previous)(), c.previousMoves);
            EXPECT_EQ(index, c.afterPrevious);
        }
    }
}

// With a fast count of 2, fast means the clamped index is below 2. Example: -1 clamps to 0 and is
// fast; 40 clamps to 3 and is not. With no scales the answer is always false.
TEST_F(AppStateTest, FastTimeScaleUsesTheClampedIndex)
{
    state.hardwareInfo.timeScales = {1, 2, 3, 4};
    state.hardwareInfo.fastTimeScaleCount = 2;
    const struct {
        int32_t index;
        bool fast;
    } cases[] = {{-1, true}, {1, true}, {2, false}, {40, false}};
    for (const auto& c : cases) {
        state.power_setting.timeScaleIndex = c.index;
        EXPECT_EQ(state.isFastTimeScale(), c.fast) << c.index;
    }
    state.hardwareInfo.timeScales.clear();
    state.power_setting.timeScaleIndex = 0;
    EXPECT_FALSE(state.isFastTimeScale());
}

// Without an accessory the offset is 0. With one, it is the external 10 dB plus
// `calib_attenuation` for internal step 2 (1.5), giving 11.5. That holds only while step 2 is
// below `attenuationStepCount`.
TEST_F(AppStateTest, AmplitudeOffsetNeedsAnAccessory)
{
    state.common_settings.external_atten = 10.0f;
    state.common_settings.internal_atten_index = 2;
    state.hardwareInfo.calib_attenuation[2] = 1.5f;
    state.hardwareInfo.attenuationStepCount = 3;
    state.accessoryConnected = false;
    EXPECT_EQ(state.amplitudeOffset(), 0.0f);
    state.accessoryConnected = true;
    EXPECT_EQ(state.amplitudeOffset(), 11.5f);
    // A step count of 2 puts index 2 out of range, leaving only the external 10.
    state.hardwareInfo.attenuationStepCount = 2; // the step is not calibrated
    EXPECT_EQ(state.amplitudeOffset(), 10.0f);
}

// Band 1 reads `displayRange[Band5GHz]` and the 5 GHz store, and band 2 reads the sub-1 GHz store.
// The default threshold is -70 for band 0 and -80 for band 1.
TEST_F(AppStateTest, ThresholdAndRangeFollowTheCurrentBand)
{
    state.hardwareInfo.displayRange[HardwareInfo::Band5GHz] = {-100.0f, -20.0f};
    state.spectrum_settings.band = 0;
    EXPECT_EQ(state.defaultThresholdLevel(), -70.0f);
    state.spectrum_settings.band = 1;
    EXPECT_EQ(state.spectrumRangeBottom(), -100.0f);
    EXPECT_EQ(state.spectrumRangeTop(), -20.0f);
    EXPECT_EQ(state.defaultThresholdLevel(), -80.0f);
    EXPECT_EQ(&state.currentSweepStore(), &state.sweepStore5GHz);
    state.spectrum_settings.band = 2;
    EXPECT_EQ(&state.currentSweepStore(), &state.sweepStoreSub1GHz);
}

// The peak is the larger of the max-hold trace peak and the level of the highest occupied density
// row. An empty store gives the band's bottom, -90.
TEST_F(AppStateTest, CurrentPeakLevel)
{
    // Band 0 is the default, so this store is the one `currentPeakLevel` reads.
    SweepStore& store = state.sweepStore2_4GHz;
    EXPECT_EQ(state.currentPeakLevel(), -90.0f); // empty stores give the bottom

    // Only the first traceBins values of the max-hold trace count.
    store.traces.traces[TraceSet::MaxHold][0] = -80.0f;
    // A NaN in the counted bins is skipped, and the -20 at bin 2 lies past `traceBins`, so only
    // -80 counts.
    store.traces.traces[TraceSet::MaxHold][1] = kNaN;
    store.traces.traces[TraceSet::MaxHold][2] = -20.0f;
    store.traces.traceBins = 2;
    EXPECT_EQ(state.currentPeakLevel(), -80.0f);

    // The highest non-empty density row: bottom + row × range ÷ (levels - 1).
    store.density.rows = 256;
    store.density.bins = 4;
    store.density.counts.assign(256 * 4, 0);
    store.density.counts[51 * 4 + 3] = 1;
    store.density.counts[10 * 4 + 0] = 7;
    EXPECT_FLOAT_EQ(state.currentPeakLevel(), -90.0f + 51 * 80.0f / 255);
    // Row 200 now tops the grid: -90 + 200 × 80 ÷ 255 ≈ -27.25.
    store.density.counts[200 * 4 + 1] = 1;
    EXPECT_FLOAT_EQ(state.currentPeakLevel(), -90.0f + 200 * 80.0f / 255);

    // A grid of one level has no row spacing: only the trace counts.
    state.hardwareInfo.densityLevels[HardwareInfo::Band2_4GHz] = 1;
    EXPECT_EQ(state.currentPeakLevel(), -80.0f);

    // The larger of the trace and the density level wins.
    state.hardwareInfo.densityLevels[HardwareInfo::Band2_4GHz] = 256;
    // The trace peak of -10 now beats the density's -27.25.
    store.traces.traces[TraceSet::MaxHold][0] = -10.0f;
    EXPECT_EQ(state.currentPeakLevel(), -10.0f);
}

// Fills the default store to exactly `kDefaultMaxRecords`, then appends one more to show the
// oldest record leaves.
TEST(SweepStoreTest, FullStoreDropsItsOldestRecord)
{
    SweepStore store(1);
    const float level = -50.0f;
    for (int64_t t = 0; t < SweepStore::kDefaultMaxRecords; ++t)
        store.append(&level, 1, t);
    ASSERT_EQ(store.recordCount(), 216010u);
    EXPECT_EQ(store.records().front().timestamp, 0);
    store.append(&level, 1, 216010); // record 216,011
    EXPECT_EQ(store.recordCount(), 216010u);
    EXPECT_EQ(store.records().front().timestamp, 1);
    EXPECT_EQ(store.records().back().timestamp, 216010);
    // After the drop, index 0 holds timestamp 1, so index 1000 holds 1001.
    EXPECT_EQ(store.record(1000).timestamp, 1001);
    // Dropping the oldest does not lower the count of appended sweeps.
    EXPECT_EQ(store.appendedCount(), 216011u);
}

// The grid taken forward step by step (sweeps in, sweeps out of the newest
// 255, trims, resets, a new layout or bin count) holds what a recount of
// the same records gives, image and column tops included.
TEST(SweepStoreTest, DensityTakenForwardEqualsARecount)
{
    // One row of changes applied before each comparison.
    struct Step {
        int appends;
        int bins;           // levels taken per appended sweep
        int64_t trimBefore; // 0: no trim
        int32_t rows;
        float bottom, top;
        bool reset;
    };
    // The rows walk the edge cases. 300 appends push sweeps out of the newest 255. The trim at 310
    // follows 331 sweeps. The bottom moves to -90, rows go from 16 to 12, and bins from 8 to 6.
    // Appends of 254 and 255 land around the window edge. The reset is followed by 5 sweeps. The
    // trim at 900 comes when the newest timestamp is 885, so every record goes. The top equal to
    // the bottom gives an empty range.
    const Step steps[] = {
        {10, 8, 0, 16, -100.0f, -20.0f, false},  {300, 8, 0, 16, -100.0f, -20.0f, false},
        {10, 8, 0, 16, -100.0f, -20.0f, false},  {1, 8, 0, 16, -100.0f, -20.0f, false},
        {0, 8, 0, 16, -100.0f, -20.0f, false},   {10, 8, 310, 16, -100.0f, -20.0f, false},
        {10, 8, 0, 16, -90.0f, -20.0f, false},   {10, 8, 0, 12, -90.0f, -20.0f, false},
        {10, 6, 0, 12, -90.0f, -20.0f, false},   {254, 6, 0, 12, -90.0f, -20.0f, false},
        {255, 6, 0, 12, -90.0f, -20.0f, false},  {5, 6, 0, 12, -90.0f, -20.0f, true},
        {10, 6, 900, 12, -90.0f, -20.0f, false}, {10, 6, 0, 12, -90.0f, -90.0f, false},
        {10, 6, 0, 12, -90.0f, -20.0f, false},
    };
    // Each record holds 8 levels. Records built with fewer bins are padded, as the append test
    // below shows.
    SweepStore store(8);
    int64_t time = 0;
    uint32_t seed = 7;
    // A fixed linear congruential sequence, so any failure reproduces. About one value in 23 is
    // NaN. The rest run from -120.0 to -0.1 in 0.1 steps, below, inside and above every range
    // used.
    auto level = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        const uint32_t r = seed >> 8;
        if (r % 23 == 0)
            return kNaN;
        return -120.0f + static_cast<float>(r % 1200) / 10.0f; // below, in and above the range
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(time);
        if (step.reset)
            store.reset();
        for (int i = 0; i < step.appends; ++i) {
            float levels[8];
            for (float& l : levels)
                l = level();
            // Pre-increment starts timestamps at 1 and keeps them rising, which the timestamp
            // trims depend on.
            store.append(levels, step.bins, ++time);
        }
        if (step.trimBefore)
            store.trimBefore(step.trimBefore);
        // Called after every step, so the grid is taken forward from its previous state, not built
        // fresh.
        store.rebuildDensity(step.rows, step.bottom, step.top);

        // A fresh store fed the surviving records gives the grid a full recount must match.
        SweepStore recount(8);
        for (const SweepRecord& record : store.records())
            recount.append(record.levels.data(), store.binCount, record.timestamp);
        // Needed when no records survive, as after the trim at 900. Otherwise the recount keeps -1
        // while the store keeps 6.
        recount.binCount = store.binCount;
        recount.rebuildDensity(step.rows, step.bottom, step.top);
        EXPECT_EQ(store.density.counts, recount.density.counts);
        EXPECT_EQ(store.density.image, recount.density.image);
        EXPECT_EQ(store.density.columnTops, recount.density.columnTops);
        EXPECT_EQ(store.density.bins, recount.density.bins);
        EXPECT_EQ(store.density.rows, recount.density.rows);
    }
}

// Sweeps made ready in a store of their own and moved into another leave
// it as appending them one by one would: the same records, counts, bins
// and density grid taken forward, the oldest dropped when it is full; the
// records it drops, and those a reset takes out, are handed back.
TEST(SweepStoreTest, SweepsMovedInLeaveTheStoreAsAppendingEachWould)
{
    // `dropped` counts only what the receiving store hands back. Example: 8 held plus 5 moved with
    // room for 10 hands back 3. Moving 15 into an empty store hands back 0, because `newer`, also
    // capped at 10, already dropped 5 while being filled.
    const struct {
        const char* name;
        int before;       // sweeps the store holds already
        int added;        // sweeps moved in
        int32_t most;     // maxRecords of both stores
        int dropped;      // records the move hands back
    } cases[] = {
        {"into an empty store", 0, 5, 10, 0},
        {"more than an empty store keeps", 0, 15, 10, 0},
        {"beside its records", 4, 3, 10, 0},
        {"past its size", 8, 5, 10, 3},
        {"into a full store, more than it keeps", 10, 12, 10, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SweepStore store(4);
        SweepStore reference(4);
        store.maxRecords = reference.maxRecords = c.most;
        int64_t time = 0;
        // Levels depend only on the timestamp, so both stores see identical sweeps.
        auto levelsOf = [](int64_t t) {
            return std::vector<float>{-100.0f + static_cast<float>(t % 7) * 10.0f, -90.0f, -80.0f,
                                      -70.0f + static_cast<float>(t % 3) * 10.0f};
        };
        for (int i = 0; i < c.before; ++i, ++time) {
            store.append(levelsOf(time).data(), 4, time);
            reference.append(levelsOf(time).data(), 4, time);
        }
        store.rebuildDensity(8, -100.0f, -20.0f);
        reference.rebuildDensity(8, -100.0f, -20.0f);

        SweepStore newer(4);
        newer.maxRecords = c.most;
        for (int i = 0; i < c.added; ++i, ++time) {
            // The last moved sweep has 3 bins, so a correct move leaves `binCount` at 3, as the
            // last sweep appended would.
            const int bins = i + 1 == c.added ? 3 : 4;
            newer.append(levelsOf(time).data(), bins, time);
            reference.append(levelsOf(time).data(), bins, time);
        }
        std::vector<SweepRecord> released;
        // Cleared so the check below proves the move itself raises the flag.
        store.newData = false;
        store.appendFrom(newer, released);
        EXPECT_TRUE(newer.empty());
        EXPECT_EQ(released.size(), static_cast<size_t>(c.dropped));
        ASSERT_EQ(store.recordCount(), reference.recordCount());
        for (size_t i = 0; i < store.recordCount(); ++i) {
            EXPECT_EQ(store.record(i).timestamp, reference.record(i).timestamp) << i;
            EXPECT_EQ(store.record(i).levels.size(), reference.record(i).levels.size()) << i;
            for (size_t b = 0; b < 4; ++b) {
                const float expected = reference.record(i).levels[b];
                // The 3-bin sweep leaves bin 3 as NaN, and NaN never equals itself, so it is
                // checked with std::isnan.
                if (std::isnan(expected))
                    EXPECT_TRUE(std::isnan(store.record(i).levels[b])) << i << ", bin " << b;
                else
                    EXPECT_EQ(store.record(i).levels[b], expected) << i << ", bin " << b;
            }
        }
        EXPECT_EQ(store.appendedCount(), reference.appendedCount());
        EXPECT_EQ(store.binCount, 3);
        EXPECT_TRUE(store.newData);
        store.rebuildDensity(8, -100.0f, -20.0f);
        reference.rebuildDensity(8, -100.0f, -20.0f);
        EXPECT_EQ(store.density.counts, reference.density.counts);
        EXPECT_EQ(store.density.image, reference.density.image);

        // `reset` hands every record it removes to `taken`, so the count must equal the
        // reference's.
        std::deque<SweepRecord> taken;
        store.reset(&taken);
        EXPECT_TRUE(store.empty());
        EXPECT_EQ(taken.size(), reference.recordCount());
        EXPECT_EQ(store.resetCount(), 1u);
    }
}

// Before any append, `binCount` is -1.
TEST(SweepStoreTest, AppendTrimAndReset)
{
    SweepStore store(4);
    EXPECT_EQ(store.binCount, -1);
    const float levels[6] = {-1, -2, -3, -4, -5, -6};
    store.append(levels, 2, 100);
    EXPECT_EQ(store.binCount, 2);
    EXPECT_TRUE(store.newData);
    // Taking 2 of 4 levels pads the record to 4, with NaN in the untaken bins.
    const std::vector<float>& first = store.record(0).levels;
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(first[1], -2.0f);
    EXPECT_TRUE(std::isnan(first[2]));
    store.append(levels, 6, 200); // at most N levels are taken
    EXPECT_EQ(store.binCount, 4);
    store.append(levels, 4, 300);

    // `trimBefore` removes records older than the timestamp and returns how many it removed. Only
    // the record at 100 goes, so a second call removes none.
    EXPECT_EQ(store.trimBefore(200), 1u);
    EXPECT_EQ(store.records().front().timestamp, 200);
    EXPECT_EQ(store.trimBefore(200), 0u);
    EXPECT_EQ(store.appendedCount(), 3u);
    EXPECT_EQ(store.resetCount(), 0u);

    // Dirties traces, peaks and density so the reset below has something to clear.
    store.newData = false;
    store.traces.traceBins = 4;
    store.traces.tracesUpdated = true;
    store.traces.peaks[2][1] = {3, -7.0f};
    store.traces.traces[TraceSet::Raw][0] = -42.0f;
    store.density.counts.assign(8, 1);
    store.density.rows = 2;
    store.density.bins = 4;
    store.density.image.assign(4, 1);
    store.density.densityChanged = false;
    // Reset empties records and density and marks the grid for rebuild. It restores `binCount` to
    // -1 and the peaks to bin -1 with a NaN level, but keeps trace values and the appended count
    // of 3.
    store.reset();
    EXPECT_TRUE(store.empty());
    EXPECT_EQ(store.resetCount(), 1u);
    EXPECT_EQ(store.appendedCount(), 3u);
    EXPECT_EQ(store.binCount, -1);
    EXPECT_TRUE(store.newData);
    EXPECT_EQ(store.traces.traceBins, 0);
    EXPECT_FALSE(store.traces.tracesUpdated);
    EXPECT_EQ(store.traces.peaks[2][1].bin, -1);
    EXPECT_TRUE(std::isnan(store.traces.peaks[2][1].level));
    EXPECT_EQ(store.traces.traces[TraceSet::Raw][0], -42.0f); // trace values are kept
    EXPECT_TRUE(store.density.counts.empty());
    EXPECT_EQ(store.density.rows, 0);
    EXPECT_TRUE(store.density.image.empty());
    EXPECT_TRUE(store.density.rebuild);
    EXPECT_TRUE(store.density.densityChanged);
}

// Runs once keeping and once clearing access points. Both runs expect all four stores emptied and
// flagged, and the BSSID selection kept.
TEST_F(AppStateTest, ResetSweepStoresKeepsOrClearsAccessPoints)
{
    for (bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        const float level = -70.0f;
        for (int k = 0; k < 4; ++k) {
            state.sweepStore(k).append(&level, 1, 5);
            state.sweepStore(k).newData = false;
        }
        state.accessPoints.push_back(std::make_unique<AccessPoint>());
        state.selectedBssids[0][0] = 0xAB;
        state.channelUtilization.channelPercent[3] = 40.0f;
        state.ssidScanCount = 9;
        state.accessPointsChanged = false;
        state.utilizationChanged = false;

        state.resetSweepStores(keep);
        for (int k = 0; k < 4; ++k) {
            EXPECT_TRUE(state.sweepStore(k).empty());
            EXPECT_TRUE(state.sweepStore(k).newData);
            EXPECT_TRUE(state.sweepStore(k).density.densityChanged);
        }
        EXPECT_EQ(state.accessPoints.size(), keep ? 1u : 0u);
        EXPECT_EQ(state.ssidScanCount.load(), keep ? 9 : 0);
        EXPECT_EQ(state.accessPointsChanged.load(), !keep);
        // The change flags are raised only when the access point data is actually cleared.
        EXPECT_EQ(state.utilizationChanged.load(), !keep);
        EXPECT_EQ(state.channelUtilization.channelPercent[3], keep ? 40.0f : 0.0f);
        EXPECT_EQ(state.selectedBssids[0][0], 0xAB); // the selection is kept either way
        // Cleared so the next run starts with exactly one access point, and later tests with none.
        state.accessPoints.clear();
    }
}

// After the reset, cursor bins and waterfall peaks read bin -1. Cursor levels go to 0 while
// waterfall peak levels go to NaN.
TEST_F(AppStateTest, ResetCaptureDataEmptiesPowerAndPeaks)
{
    state.powerHistory.history = {{1.0f}};
    state.powerHistory.rollingHistory = {2.0f};
    state.powerHistory.needsProcessing = false;
    state.powerMeasurements[4] = 3.0f;
    state.peakTable.cursorBins[0] = 17;
    state.peakTable.cursorLevels[PeakTable::Average][1] = -33.0f;
    state.peakTable.waterfallPeaks[3][4] = {12, -40.0f};
    state.resetCaptureData(true);
    EXPECT_TRUE(state.powerHistory.history.empty());
    EXPECT_TRUE(state.powerHistory.rollingHistory.empty());
    EXPECT_TRUE(state.powerHistory.needsProcessing);
    EXPECT_TRUE(std::isnan(state.powerMeasurements[4]));
    EXPECT_EQ(state.peakTable.cursorBins[0], -1);
    EXPECT_EQ(state.peakTable.cursorLevels[PeakTable::Average][1], 0.0f);
    EXPECT_EQ(state.peakTable.waterfallPeaks[3][4].bin, -1);
    EXPECT_TRUE(std::isnan(state.peakTable.waterfallPeaks[3][4].level));
}

// 65536 increments wrap the counter to 0, so it holds 16 bits. Each hour has a single byte, so 256
// increments of hour 0 wrap it to 0.
TEST(UsageCountersTest, CountersWrapAndHoursHaveTheirOwnBytes)
{
    UsageCounters counters;
    for (int i = 0; i < 65536; ++i)
        counters.increment(UsageCounters::SettingsChange);
    EXPECT_EQ(counters.value(UsageCounters::SettingsChange), 0);
    counters.increment(UsageCounters::SettingsChange);
    counters.incrementHour(23);
    for (int i = 0; i < 256; ++i)
        counters.incrementHour(0);
    // Indices 80 and 171 are passed as counters. The checks below still expect hour 0 at 0 and
    // hour 23 at 1.
    counters.increment(80); // lies in the hour bytes: not a counter
    counters.increment(171);

    uint8_t bytes[UsageCounters::kByteSize];
    counters.copyBytes(bytes);
    // The test expects this counter's low byte at offset 2 × 86 and the hour bytes from offset
    // 148.
    EXPECT_EQ(bytes[2 * 86], 1);
    EXPECT_EQ(bytes[148], 0);
    EXPECT_EQ(bytes[148 + 23], 1);
    EXPECT_EQ(counters.hourValue(23), 1);
    // After reset the counter and the hour both read 0.
    counters.reset();
    EXPECT_EQ(counters.value(UsageCounters::SettingsChange), 0);
    EXPECT_EQ(counters.hourValue(23), 0);
}

} // namespace
