// The data step against a real capture database: what each step applies,
// full re-reads, replay, the window and the access-point cut-off, and the
// density grid it rebuilds.
#include "AccessPoint.h"
#include "AppState.h"
#include "HistoryFeed.h"
#include "HistoryStore.h"
#include "RetryLock.h"

#include "support/DataStepFixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <numeric>
#include <thread>

using namespace datastep_test;

namespace {

AppState& state()
{
    return *AppState::getInstance();
}

int32_t densityCount(const SweepStore& store, int row, int bin)
{
    const DensityGrid& grid = store.density;
    return grid.counts[static_cast<std::size_t>(row) * static_cast<std::size_t>(grid.bins) +
                       static_cast<std::size_t>(bin)];
}

using FeedTest = DataStepTest;

TEST_F(FeedTest, StepsApplyNewSweepsOnceAndTrimWhatLeavesTheWindow)
{
    clock.advance(100);
    recordSweep(-60);
    clock.advance(100);
    step();
    const SweepStore& store = state().sweepStore2_4GHz;
    ASSERT_EQ(store.recordCount(), 1u);
    EXPECT_EQ(store.binCount, 256);
    EXPECT_EQ(store.record(0).timestamp, kStart + 100);
    EXPECT_EQ(store.record(0).levels[255], -60.0f);
    EXPECT_EQ(feed.nextTimestamp(), kStart + 101);
    EXPECT_FALSE(feed.reloadPending());

    // Nothing new: nothing appended.
    step();
    EXPECT_EQ(store.recordCount(), 1u);

    clock.advance(100);
    recordSweep(-70);
    clock.advance(100);
    step();
    EXPECT_EQ(column(store, 0), (std::vector<float>{-60.0f, -70.0f}));

    // The window's start follows the position: the first sweep (at +100)
    // leaves it once the position passes +100 + the span.
    stepAt(kStart + 100 + 300000);
    EXPECT_EQ(store.recordCount(), 2u);
    stepAt(kStart + 100 + 300000 + 1);
    EXPECT_EQ(column(store, 0), (std::vector<float>{-70.0f}));
}

TEST_F(FeedTest, ASweepRecordedLaterInTheLastMillisecondReadIsAppliedOnce)
{
    clock.advance(100);
    recordSweep(-60);
    step(); // the position is the sweep's own millisecond
    const SweepStore& store = state().sweepStore2_4GHz;
    ASSERT_EQ(store.recordCount(), 1u);

    // Another event in that same millisecond, recorded after the step read.
    recordSweep(-70);
    step();
    EXPECT_EQ(column(store, 0), (std::vector<float>{-60.0f, -70.0f}));
    step();
    clock.advance(100);
    step();
    EXPECT_EQ(column(store, 0), (std::vector<float>{-60.0f, -70.0f})) << "a sweep was applied twice";

    clock.advance(100);
    recordSweep(-80);
    step();
    EXPECT_EQ(column(store, 0), (std::vector<float>{-60.0f, -70.0f, -80.0f}));
}

// A burst of sweeps stamped with one millisecond: every step after the one
// that applied them reads no row again, and a late sweep of that
// millisecond is the one row read.
TEST_F(FeedTest, SweepsSharingAMillisecondAreEachReadOnce)
{
    constexpr int kBurst = 2000;
    clock.advance(100);
    for (int i = 0; i < kBurst; ++i)
        recordSweep(-60, 8);
    step();
    const SweepStore& store = state().sweepStore2_4GHz;
    ASSERT_EQ(store.recordCount(), static_cast<size_t>(kBurst));

    const uint64_t before = live().eventRowsRead();
    for (int i = 0; i < 3; ++i)
        step();
    EXPECT_EQ(live().eventRowsRead(), before) << "the millisecond was read again";
    recordSweep(-70, 8);
    step();
    EXPECT_EQ(live().eventRowsRead(), before + 1);
    EXPECT_EQ(store.recordCount(), static_cast<size_t>(kBurst + 1));
    EXPECT_EQ(store.record(kBurst).levels[0], -70.0f);
}

TEST_F(FeedTest, TracesClearedBetweenTwoSweepsKeepsOnlyTheSecond)
{
    clock.advance(100);
    recordSweep(-60);
    std::vector<std::unique_ptr<AccessPoint>> list;
    list.push_back(network(1, 6, -50.0f));
    recordAccessPoints(std::move(list));
    clock.advance(100);
    step();
    ASSERT_EQ(state().sweepStore2_4GHz.recordCount(), 1u);
    ASSERT_EQ(state().accessPoints.size(), 1u);

    clock.advance(100);
    recordSweep(-50);
    clock.advance(10);
    live().recordClearEvent();
    clock.advance(10);
    recordSweep(-70);
    clock.advance(10);
    step();

    EXPECT_EQ(column(state().sweepStore2_4GHz, 3), (std::vector<float>{-70.0f}));
    EXPECT_TRUE(state().accessPoints.empty());
    // The density grid counts the one sweep left.
    const DensityGrid& grid = state().sweepStore2_4GHz.density;
    EXPECT_EQ(std::accumulate(grid.counts.begin(), grid.counts.end(), 0), 256);
}

TEST_F(FeedTest, ReplayOnAndOffReReadsTheOtherDatabase)
{
    clock.advance(100);
    recordSweep(-60);

    // A capture file recorded by a 6E model.
    const HardwareInfo liveDescription = state().hardwareInfo;
    state().hardwareInfo.product = 12;
    state().hardwareInfo.support_2p4GHz = true;
    state().hardwareInfo.support_5GHz = true;
    HistoryStore writer;
    writer.setClock(clock.clock());
    const std::string path = folder + "/capture.db";
    clock.advance(10);
    ASSERT_TRUE(writer.create(path));
    clock.advance(40);
    const std::vector<float> replayed(256, -80.0f);
    writer.recordSpectrum(replayed.data(), 256, 0);
    writer.close();
    state().hardwareInfo = liveDescription;
    ASSERT_TRUE(state().replayHistory->open(path));

    clock.advance(50);
    step();
    EXPECT_EQ(column(state().sweepStore2_4GHz, 0), (std::vector<float>{-60.0f}));

    state().replayMode = true;
    step();
    EXPECT_EQ(column(state().sweepStore2_4GHz, 0), (std::vector<float>{-80.0f}));
    // The recorded description is installed on the re-read.
    EXPECT_EQ(state().hardwareInfo.product, 12);
    EXPECT_EQ(state().hardwareInfo.sweepPointsPerSpan[HardwareInfo::Band6GHz], 768);
    EXPECT_EQ(state().hardwareInfo.displayRange[HardwareInfo::Band2_4GHz].top, 7.5f);

    state().replayMode = false;
    step();
    EXPECT_EQ(column(state().sweepStore2_4GHz, 0), (std::vector<float>{-60.0f}));
}

// Another capture opened while a replay's full re-read is between two
// slices (as the history menu opens one beside the data step): the step
// applies nothing, rather than the first file's sweeps and then the
// second's from the first one's (time, id) on, and leaves a re-read
// pending, which shows the second file alone.
namespace {

// A capture of twelve sweeps at `level`, 10 ms apart after `first`.
std::string recordCapture(const std::string& folder, const std::string& name, int64_t first, float level)
{
    ManualClock recorded;
    recorded.set(first);
    HistoryStore writer;
    writer.setClock(recorded.clock());
    const std::string path = folder + "/" + name;
    EXPECT_TRUE(writer.create(path));
    const std::vector<float> sweep(256, level);
    for (int i = 0; i < 12; ++i) {
        recorded.advance(10);
        writer.recordSpectrum(sweep.data(), 256, 0);
    }
    return path;
}

} // namespace

TEST_F(FeedTest, AFileOpenedBetweenTwoSlicesEndsTheStepAndTheReReadShowsItAlone)
{
    // Two captures, the second's times between the first's.
    const std::string first = recordCapture(folder, "first.db", kStart, -60.0f);
    const std::string second = recordCapture(folder, "second.db", kStart + 5, -80.0f);
    ASSERT_TRUE(state().replayHistory->open(first));
    state().replayMode = true;
    state().replayPosition = kStart + 1000;
    feed.setSliceEvents(4);
    int pauses = 0;
    feed.update([&] {
        if (++pauses == 1) {
            state().replayHistory->close();
            EXPECT_TRUE(state().replayHistory->open(second));
        }
        return false;
    });
    EXPECT_TRUE(state().sweepStore2_4GHz.empty())
        << "the step applied " << state().sweepStore2_4GHz.recordCount() << " sweeps";
    EXPECT_TRUE(feed.reloadPending());
    feed.update();
    EXPECT_EQ(column(state().sweepStore2_4GHz, 0), std::vector<float>(12, -80.0f));
}

// Another capture opened between two steps, its reload request not yet
// raised (the menu raises it a moment after the file is in the store): the
// next step reads the new file from its start, rather than from the
// (time, id) the old file's cursor stands at, which would pass over the
// sweeps the new file holds before it.
TEST_F(FeedTest, AFileOpenedBetweenTwoStepsIsReadFromItsStartWithoutItsReloadRequest)
{
    const std::string first = recordCapture(folder, "first.db", kStart, -60.0f);
    const std::string second = recordCapture(folder, "second.db", kStart + 5, -80.0f);
    ASSERT_TRUE(state().replayHistory->open(first));
    state().replayMode = true;
    stepAt(kStart + 1000);
    ASSERT_EQ(column(state().sweepStore2_4GHz, 0), std::vector<float>(12, -60.0f));

    state().replayHistory->close();
    ASSERT_TRUE(state().replayHistory->open(second));
    ASSERT_FALSE(feed.reloadPending());
    stepAt(kStart + 1000);
    EXPECT_EQ(column(state().sweepStore2_4GHz, 0), std::vector<float>(12, -80.0f));
}

TEST_F(FeedTest, AccessPointListsOlderThan180SecondsAreNotApplied)
{
    clock.advance(1000);
    const int64_t recorded = clock.now();
    std::vector<std::unique_ptr<AccessPoint>> list;
    list.push_back(network(1, 6, -50.0f));
    recordAccessPoints(std::move(list));

    const struct {
        int64_t age;
        std::size_t expected;
    } cases[] = {{179000, 1}, {180000, 1}, {181000, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.age);
        feed.requestReload();
        stepAt(recorded + c.age);
        EXPECT_EQ(state().accessPoints.size(), c.expected);
    }
}

TEST_F(FeedTest, DensityRowsOfKnownLevels)
{
    // 256 rows over the 2.4 GHz range -90 .. -10.
    std::vector<float> levels(256, -70.0f);
    levels[0] = -50.0f;  // row 127.5 + 0.5
    levels[1] = -5.0f;   // above the range: the top row
    levels[2] = -10.0f;  // the top itself
    levels[3] = -90.0f;  // the bottom
    levels[4] = -120.0f; // below the range: row 0
    clock.advance(100);
    recordSweep(levels);
    clock.advance(100);
    step();

    const SweepStore& store = state().sweepStore2_4GHz;
    const DensityGrid& grid = store.density;
    ASSERT_EQ(grid.rows, 256);
    ASSERT_EQ(grid.bins, 256);
    ASSERT_EQ(grid.counts.size(), 256u * 256u);
    EXPECT_TRUE(grid.densityChanged);
    EXPECT_TRUE(grid.rebuild);
    // The image is built with the grid, on the data step's thread.
    EXPECT_EQ(grid.image.size(), static_cast<size_t>(grid.bins) * static_cast<size_t>(grid.rows));
    const struct {
        int bin;
        int row;
    } cells[] = {{0, 128}, {1, 255}, {2, 255}, {3, 0}, {4, 0}, {5, 64}, {255, 64}};
    for (const auto& cell : cells) {
        SCOPED_TRACE(cell.bin);
        EXPECT_EQ(densityCount(store, cell.row, cell.bin), 1);
    }
    EXPECT_EQ(std::accumulate(grid.counts.begin(), grid.counts.end(), 0), 256);
}

TEST_F(FeedTest, DegenerateDensityGridsCountNothing)
{
    const float nan = std::nanf("");
    const struct {
        const char* name;
        int32_t rows;
        HardwareInfo::Range range;
        std::size_t cells;
    } cases[] = {
        {"no rows", 0, {-90.0f, -10.0f}, 0},
        {"range with no number", 256, {nan, nan}, 256u * 512u},
        {"range spanning nothing", 256, {-50.0f, -50.0f}, 256u * 512u},
    };
    selectBand(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        state().hardwareInfo.densityLevels[HardwareInfo::Band5GHz] = c.rows;
        state().hardwareInfo.displayRange[HardwareInfo::Band5GHz] = c.range;
        clock.advance(100);
        recordSweep(-50.0f, 512);
        clock.advance(100);
        step();
        const DensityGrid& grid = state().sweepStore5GHz.density;
        EXPECT_EQ(grid.rows, c.rows);
        EXPECT_EQ(grid.bins, 512);
        EXPECT_EQ(grid.counts.size(), c.cells);
        EXPECT_EQ(std::accumulate(grid.counts.begin(), grid.counts.end(), 0), 0);
    }
}

TEST_F(FeedTest, ThreeHundredSweepsGridCountsOnlyTheNewest255)
{
    for (int i = 0; i < 300; ++i) {
        clock.advance(100);
        recordSweep(i < 45 ? -90.0f : -50.0f);
    }
    clock.advance(100);
    step();
    const SweepStore& store = state().sweepStore2_4GHz;
    EXPECT_EQ(store.recordCount(), 300u);
    for (int bin : {0, 100, 255}) {
        EXPECT_EQ(densityCount(store, 0, bin), 0);
        EXPECT_EQ(densityCount(store, 128, bin), 255);
    }
}

TEST_F(FeedTest, SixGigahertzSweepsDecodeWithTheFiveGigahertzCalibration)
{
    state().hardwareInfo.calibration[HardwareInfo::Cal2_4GHz] = {1.0f, -150.0f};
    state().hardwareInfo.calibration[HardwareInfo::Cal6GHz] = {2.0f, -300.0f};
    live().recordHardwareInfo();
    selectBand(3);
    clock.advance(100);
    recordSweep(-100.0f, 768); // byte 40 through 0.5 and -120
    clock.advance(100);
    step();
    const SweepStore& store = state().sweepStore6GHz;
    ASSERT_EQ(store.recordCount(), 1u);
    EXPECT_EQ(store.binCount, 768);
    for (float level : store.record(0).levels)
        ASSERT_EQ(level, -100.0f);
}

TEST_F(FeedTest, SweepsWhoseHardwareRowIsMissingUseTheCurrentCalibration)
{
    clock.advance(100);
    recordSweep(-60.0f); // byte 120
    // Written by the store's own writer: the row to remove is there once
    // it is done, and this connection's write meets no lock of it.
    live().awaitWrites();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((folder + "/history.db").c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "DELETE FROM HARDWARE_INFO;", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    state().hardwareInfo.calibration[HardwareInfo::Cal2_4GHz] = {1.0f, -150.0f};
    clock.advance(100);
    step();
    EXPECT_EQ(column(state().sweepStore2_4GHz, 0), (std::vector<float>{-30.0f}));
}

TEST_F(FeedTest, SweepsRecordedInPowerModeAreSkipped)
{
    state().common_settings.display_mode = 0;
    live().recordAppState(true);
    clock.advance(100);
    recordSweep(-60);
    state().common_settings.display_mode = 1;
    live().recordAppState(true);
    clock.advance(100);
    recordSweep(-70);
    clock.advance(100);
    step();
    EXPECT_EQ(column(state().sweepStore2_4GHz, 0), (std::vector<float>{-70.0f}));
}

TEST_F(FeedTest, SweepsOfEachBandCodeLandInTheirStore)
{
    const struct {
        int32_t band;
        uint8_t subBand;
        int bins;
        SweepStore* store;
    } cases[] = {{0, 0, 256, &state().sweepStore2_4GHz},
                 {1, 0, 512, &state().sweepStore5GHz},
                 {2, 6, 256, &state().sweepStoreSub1GHz},
                 {3, 0, 768, &state().sweepStore6GHz}};
    for (const auto& c : cases) {
        selectBand(c.band, c.subBand);
        clock.advance(100);
        // A longer sweep keeps the store's bins; a shorter one fills its own.
        recordSweep(-60.0f, c.bins + 10);
        clock.advance(100);
        recordSweep(-70.0f, 100);
    }
    clock.advance(100);
    step();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.band);
        ASSERT_EQ(c.store->recordCount(), 2u);
        EXPECT_EQ(c.store->record(0).levels.back(), -60.0f);
        EXPECT_EQ(c.store->record(1).levels[99], -70.0f);
        EXPECT_TRUE(std::isnan(c.store->record(1).levels[100]));
        EXPECT_EQ(c.store->binCount, 100);
        EXPECT_EQ(c.store->density.bins, 100);
    }
}

TEST_F(FeedTest, PausedUtilizationLeavesTheAccessPointsAlone)
{
    clock.advance(100);
    step();
    state().accessPointsChanged = false;
    state().utilizationChanged = false;
    state().utilizationPaused = true;
    std::vector<std::unique_ptr<AccessPoint>> list;
    list.push_back(network(1, 6, -50.0f));
    recordAccessPoints(std::move(list));
    clock.advance(100);
    step();
    EXPECT_TRUE(state().accessPoints.empty());
    EXPECT_FALSE(state().accessPointsChanged);
    EXPECT_FALSE(state().utilizationChanged);

    state().utilizationPaused = false;
    std::vector<std::unique_ptr<AccessPoint>> again;
    again.push_back(network(1, 6, -50.0f));
    again.push_back(network(2, 11, -60.0f));
    recordAccessPoints(std::move(again));
    clock.advance(100);
    step();
    EXPECT_EQ(state().accessPoints.size(), 2u);
    EXPECT_TRUE(state().accessPointsChanged);
    EXPECT_TRUE(state().utilizationChanged);
    EXPECT_EQ(state().accessPoints[0]->lastSeen, clock.now() - 100);
}

TEST_F(FeedTest, StatisticsFollowAStepThatAppliedSweeps)
{
    clock.advance(100);
    recordSweep(-80.0f);
    clock.advance(100);
    step();
    EXPECT_EQ(state().noiseFloorLevel, -80.0f);
}

TEST_F(FeedTest, StatisticsWaitForTheAccessorySide)
{
    int asked = 0;
    HistoryFeed waiting([&asked]() -> AccessoryCommunicationDelegate* {
        ++asked;
        return nullptr;
    });
    clock.advance(100);
    recordSweep(-80.0f);
    clock.advance(100);
    state().replayPosition = clock.now();
    waiting.update();
    EXPECT_EQ(state().sweepStore2_4GHz.recordCount(), 1u);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(std::isnan(state().noiseFloorLevel.load()));
}

TEST_F(FeedTest, ReloadWaitsForAnOpenStore)
{
    clock.advance(100);
    recordSweep(-60);
    clock.advance(100);
    step();
    ASSERT_EQ(state().sweepStore2_4GHz.recordCount(), 1u);

    live().close();
    feed.requestReload();
    const float marker = -33.0f;
    state().sweepStore2_4GHz.append(&marker, 1, kStart);
    step();
    EXPECT_TRUE(feed.reloadPending());
    EXPECT_EQ(state().sweepStore2_4GHz.recordCount(), 2u);

    ASSERT_TRUE(live().create(folder + "/history2.db"));
    clock.advance(100);
    recordSweep(-70);
    clock.advance(100);
    step();
    EXPECT_FALSE(feed.reloadPending());
    EXPECT_EQ(column(state().sweepStore2_4GHz, 0), (std::vector<float>{-70.0f}));
}

// What a step leaves in the application state for the comparisons below.
struct StepResult {
    std::vector<std::vector<float>> levels[4];
    std::vector<int64_t> times[4];
    uint64_t appended[4] = {};
    int32_t bins[4] = {};
    std::vector<int16_t> density[4];
    std::size_t networks = 0;

    bool operator==(const StepResult& other) const
    {
        for (int k = 0; k < 4; ++k)
            if (times[k] != other.times[k] || appended[k] != other.appended[k] || bins[k] != other.bins[k] ||
                density[k] != other.density[k] || levels[k].size() != other.levels[k].size())
                return false;
        for (int k = 0; k < 4; ++k)
            for (std::size_t i = 0; i < levels[k].size(); ++i)
                for (std::size_t b = 0; b < levels[k][i].size(); ++b) {
                    const float x = levels[k][i][b];
                    const float y = other.levels[k][i][b];
                    if (!(x == y || (std::isnan(x) && std::isnan(y))))
                        return false;
                }
        return networks == other.networks;
    }
};

StepResult stepResult(const uint64_t (&appendedBefore)[4])
{
    StepResult result;
    for (int k = 0; k < 4; ++k) {
        const SweepStore& store = state().sweepStore(k);
        for (const SweepRecord& record : store.records()) {
            result.levels[k].push_back(record.levels);
            result.times[k].push_back(record.timestamp);
        }
        result.appended[k] = store.appendedCount() - appendedBefore[k];
        result.bins[k] = store.binCount;
        result.density[k] = store.density.counts;
    }
    result.networks = state().accessPoints.size();
    return result;
}

// A step's events read and turned into sweeps a few at a time leave the
// stores, the density grids and the access points as one slice does: over
// two bands, a burst in one millisecond, a clear of the traces, a store
// that overflows and a step that adds to what the one before loaded.
TEST_F(FeedTest, StepsInSlicesLoadWhatOneSliceLoads)
{
    state().sweepStore2_4GHz.maxRecords = 40;
    for (int i = 0; i < 30; ++i) {
        clock.advance(i % 10 == 0 ? 10 : 0); // bursts of ten in one millisecond
        recordSweep(-100.0f + static_cast<float>(i % 9) * 5.0f);
    }
    clock.advance(10);
    live().recordClearEvent();
    std::vector<std::unique_ptr<AccessPoint>> list;
    list.push_back(network(1, 6, -50.0f));
    recordAccessPoints(std::move(list));
    for (int i = 0; i < 45; ++i) {
        clock.advance(1);
        recordSweep(-90.0f + static_cast<float>(i % 5) * 7.5f, 200 + i);
    }
    const int64_t middle = clock.now();
    selectBand(1);
    for (int i = 0; i < 60; ++i) {
        clock.advance(1);
        recordSweep(-80.0f + static_cast<float>(i % 4) * 10.0f, 512);
    }
    selectBand(0);
    for (int i = 0; i < 20; ++i) {
        clock.advance(1);
        recordSweep(-70.0f, 256);
    }
    clock.advance(1);

    // Each feed re-reads the whole window at its first step, then adds.
    auto load = [&](std::size_t sliceEvents) {
        std::vector<StepResult> results;
        HistoryFeed sliced;
        sliced.setSliceEvents(sliceEvents);
        for (int64_t position : {middle, clock.now()}) {
            uint64_t before[4];
            for (int k = 0; k < 4; ++k)
                before[k] = state().sweepStore(k).appendedCount();
            state().replayPosition = position;
            sliced.update();
            results.push_back(stepResult(before));
        }
        return results;
    };
    const std::vector<StepResult> whole = load(1'000'000);
    ASSERT_EQ(whole.back().times[HardwareInfo::Band2_4GHz].size(), 40u) << "the 2.4 GHz store did not overflow";
    ASSERT_EQ(whole.back().times[HardwareInfo::Band5GHz].size(), 60u);
    ASSERT_EQ(whole.back().networks, 1u);
    for (std::size_t slice : {1, 2, 7, 64}) {
        SCOPED_TRACE(slice);
        EXPECT_TRUE(load(slice) == whole);
    }
}

// Whether another thread (a frame) could take the sweep and access-point
// mutexes now.
bool mutexesFree()
{
    bool free = false;
    std::thread frame([&free] {
        free = state().sweepMutex.try_lock();
        if (free)
            state().sweepMutex.unlock();
        if (free && state().accessPointMutex.try_lock())
            state().accessPointMutex.unlock();
        else
            free = false;
    });
    frame.join();
    return free;
}

// While a step works through its events a slice at a time, every pause
// between two slices finds the sweep and access-point mutexes free and the
// stores as the previous step left them, or emptied by a full re-read: no
// frame draws part of a step. A stop at any pause ends the step there,
// with none of its sweeps applied and a full re-read pending, which the
// next step makes.
TEST_F(FeedTest, BetweenSlicesTheStateIsFreeAndAStopEndsTheStep)
{
    for (int i = 0; i < 10; ++i) {
        clock.advance(10);
        recordSweep(-60.0f);
    }
    clock.advance(10);
    step();
    const SweepStore& store = state().sweepStore2_4GHz;
    ASSERT_EQ(store.recordCount(), 10u);
    for (int i = 0; i < 50; ++i) {
        clock.advance(10);
        recordSweep(-70.0f);
    }
    clock.advance(10);
    state().replayPosition = clock.now();
    feed.setSliceEvents(4);

    int pauses = 0;
    feed.update([&] {
        ++pauses;
        EXPECT_TRUE(mutexesFree()) << "pause " << pauses;
        EXPECT_EQ(store.recordCount(), 10u) << "pause " << pauses;
        return false;
    });
    EXPECT_EQ(store.recordCount(), 60u);
    // The 50 new events read in 13 slices, then turned into sweeps in 13.
    EXPECT_EQ(pauses, 24);

    feed.requestReload();
    int reloadPauses = 0;
    feed.update([&] {
        ++reloadPauses;
        EXPECT_TRUE(mutexesFree()) << "pause " << reloadPauses;
        EXPECT_TRUE(store.recordCount() == 60u || store.empty()) << "pause " << reloadPauses;
        return false;
    });
    ASSERT_EQ(store.recordCount(), 60u);
    ASSERT_GT(reloadPauses, 24);

    for (int stopAt = 1; stopAt <= reloadPauses; ++stopAt) {
        SCOPED_TRACE("stopped at pause " + std::to_string(stopAt));
        feed.requestReload();
        int asked = 0;
        feed.update([&] { return ++asked == stopAt; });
        EXPECT_EQ(asked, stopAt) << "the step went on after its stop";
        EXPECT_TRUE(feed.reloadPending());
        EXPECT_TRUE(store.recordCount() == 60u || store.empty()) << store.recordCount();
    }
    feed.update();
    EXPECT_FALSE(feed.reloadPending());
    EXPECT_EQ(column(store, 0), [] {
        std::vector<float> levels(10, -60.0f);
        levels.resize(60, -70.0f);
        return levels;
    }());
}

TEST_F(FeedTest, AReloadRequestedDuringAStepIsKept)
{
    clock.advance(100);
    recordSweep(-60);
    clock.advance(100);
    ASSERT_TRUE(feed.reloadPending());
    AppState::getInstance()->replayPosition = clock.now();

    // The step takes the request, then waits for the sweep mutex that this
    // thread holds while it raises a new request.
    lockWithRetry(state().sweepMutex);
    std::thread worker([this] { feed.update(); });
    while (feed.reloadPending())
        std::this_thread::yield();
    feed.requestReload();
    state().sweepMutex.unlock();
    worker.join();

    EXPECT_TRUE(feed.reloadPending());
    EXPECT_EQ(state().sweepStore2_4GHz.recordCount(), 1u);
}

} // namespace
