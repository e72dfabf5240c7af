// The live database while another program holds its write lock (an SQLite
// browser with a change pending, a script): whoever records hands on and
// never waits for it, everything handed is kept, in order and as it was
// when handed, and written once the lock is let go; the wait is told once,
// and so is its end with what was dropped past the queue's bound; and a
// close does not wait for the lock.
#include "AppState.h"
#include "AtomicAccess.h"
#include "BandCode.h"
#include "HistoryStore.h"

#include "support/CaptureTestSupport.h"
#include "support/OtherWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const int64_t kAllTime = std::numeric_limits<int64_t>::max();

class LiveLockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        capture_test::resetAppState();
        AppState::getInstance()->hardwareInfo.calibration[HardwareInfo::Cal2_4GHz] = {0.5f, -120.0f};
        AppState::getInstance()->hardwareInfo.calibration[HardwareInfo::Cal5GHz] = {0.5f, -120.0f};
        const std::string folder = capture_test::scratchFolder() + "/TEMP/";
        fs::create_directories(folder);
        path = folder + "history.db";
        store.setClock(clock.clock());
        ASSERT_TRUE(store.create(path));
        store.setDelayReport([this](const std::string& where, const RecordQueue::Report& report) {
            std::lock_guard<std::mutex> lock(mutex);
            EXPECT_EQ(where, path);
            reports.push_back(report);
        });
    }
    void TearDown() override { store.close(); }

    // A sweep whose every level is `level`, stamped `step` ms after the one
    // before.
    void recordSweep(float level, uint8_t bandCode = BandCode::k2_4GHz, int64_t step = 100)
    {
        clock.advance(step);
        const std::vector<float> levels(8, level);
        store.recordSpectrum(levels.data(), static_cast<int>(levels.size()), bandCode);
    }
    std::vector<RecordQueue::Report> reportsTold()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return reports;
    }
    // The reports once `count` have been told, or after ten seconds.
    std::vector<RecordQueue::Report> awaitReports(size_t count)
    {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (reportsTold().size() < count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        return reportsTold();
    }

    std::string path;
    capture_test::TestClock clock;
    HistoryStore store;
    std::mutex mutex;
    std::vector<RecordQueue::Report> reports;
};

// Sweeps, a change of band, a clear and a network list handed while the
// lock is held (each of which waited a second for it, then dropped its row)
// are all written once it is let go, in the order handed, each stamped
// when it was handed, and each sweep names the settings row it was taken
// under. Until then a read does not wait for the lock either.
TEST_F(LiveLockTest, RecordsHandedWhileTheLockIsHeldAreWrittenInOrderOnceItIsFreed)
{
    AppState* app = AppState::getInstance();
    OtherWriter other(path, "BEGIN IMMEDIATE;");
    ASSERT_EQ(other.said(), "ready");

    recordSweep(-80.0f);
    const int64_t first = clock.now();
    atomicStore(app->spectrum_settings.band, int32_t{1});
    clock.advance(100);
    store.recordAppState(true);
    recordSweep(-70.0f, BandCode::k5GHz);
    clock.advance(100);
    store.recordClearEvent();
    std::vector<std::unique_ptr<AccessPoint>> list;
    list.push_back(std::make_unique<AccessPoint>());
    clock.advance(100);
    store.recordSsidList(list);
    // A trim of what came before the first sweep, as the frames hand it.
    store.deleteEvents(0, first - 1);
    EXPECT_EQ(store.readEvents(0, kAllTime, false).size(), 1u) << "written while the lock was held";

    EXPECT_EQ(other.end(), 0);
    const std::vector<EventRecord> events = store.readEvents(0, kAllTime, true);
    struct Expected {
        uint8_t type;
        int64_t at;
        int64_t settingsRow;
    };
    const Expected expected[] = {
        {EventRecord::Spectrum, first, 1},          {EventRecord::AppStateChange, first + 100, 2},
        {EventRecord::Spectrum, first + 200, 2},    {EventRecord::TracesCleared, first + 300, 2},
        {EventRecord::SsidList, first + 400, 2},
    };
    ASSERT_EQ(events.size(), std::size(expected));
    for (size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].event_type, expected[i].type);
        EXPECT_EQ(events[i].timestamp, expected[i].at);
        EXPECT_EQ(events[i].appstate_index, expected[i].settingsRow);
    }
    EXPECT_EQ(store.readAppState(1).spectrum_band, BandCode::k2_4GHz);
    EXPECT_EQ(store.readAppState(2).spectrum_band, BandCode::k5GHz);
    // Encoded with the calibration of the band it was taken on.
    EXPECT_EQ(events[0].data, std::vector<uint8_t>(8, 80));
    EXPECT_EQ(events[2].data, std::vector<uint8_t>(8, 100));
}

// Past the queue's bound the newest readings are dropped, and counted: the
// wait is told once, and once its end, with how many were dropped; those
// kept are written in order.
TEST_F(LiveLockTest, TheWaitIsToldOnceAndItsEndWithTheReadingsDroppedPastTheBound)
{
    store.setQueueBound(4, 0);
    OtherWriter other(path, "BEGIN IMMEDIATE;");
    ASSERT_EQ(other.said(), "ready");
    for (int i = 0; i < 7; ++i)
        recordSweep(-100.0f + 2.0f * static_cast<float>(i));
    std::vector<RecordQueue::Report> told = awaitReports(1);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].kind, RecordQueue::Report::Waiting);
    EXPECT_EQ(told[0].queued, 4u);

    EXPECT_EQ(other.end(), 0);
    told = awaitReports(2);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[1].kind, RecordQueue::Report::CaughtUp);
    EXPECT_EQ(told[1].dropped, 3u);
    const std::vector<EventRecord> events = store.readEvents(0, kAllTime, true);
    ASSERT_EQ(events.size(), 5u);
    for (size_t i = 1; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(events[i].event_type, EventRecord::Spectrum);
        EXPECT_EQ(events[i].data[0], static_cast<uint8_t>(40 + 4 * (i - 1)));
    }
    // Nothing more is told once the recording goes on.
    recordSweep(-50.0f);
    EXPECT_EQ(store.readEvents(0, kAllTime, false).size(), 6u);
    EXPECT_EQ(reportsTold().size(), 2u);
}

// A lock held over the close holds it up for no more than half a second:
// what still waits is dropped, and told; what was written before stays.
TEST_F(LiveLockTest, ACloseWhileTheLockIsHeldEndsWithinHalfASecond)
{
    recordSweep(-60.0f);
    ASSERT_EQ(store.readEvents(0, kAllTime, false).size(), 2u);
    OtherWriter other(path, "BEGIN IMMEDIATE;");
    ASSERT_EQ(other.said(), "ready");
    for (int i = 0; i < 3; ++i)
        recordSweep(-60.0f);
    const auto start = std::chrono::steady_clock::now();
    store.close();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
    const std::vector<RecordQueue::Report> told = reportsTold();
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back().kind, RecordQueue::Report::Closed);
    EXPECT_EQ(told.back().queued, 3u);
    EXPECT_EQ(other.end(), 0);
    capture_test::Probe probe(path);
    EXPECT_EQ(probe.integer("SELECT count(*) FROM EVENTS"), 2);
}

} // namespace
