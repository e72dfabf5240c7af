// The live database on a disk that writes slowly (a slow USB stick, a busy
// network folder): a read never waits for a batch the disk holds up, and
// shows what the last commit left; readings dropped because the writes do
// not keep up are told as that, not as another program's lock; a close
// cuts off the batch under way once its quarter second is out, rather than
// wait for the disk; a batch the disk holds up is told while it lasts; and
// a save whose readings are written reads its snapshot while a commit after
// them is held up.
#include "AppState.h"
#include "BandCode.h"
#include "HistoryStore.h"
#include "SavePoint.h"

#include "SlowWrites.h"
#include "support/CaptureTestSupport.h"
#include "support/DatabaseWrites.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const int64_t kAllTime = std::numeric_limits<int64_t>::max();

class LiveSlowDiskTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        capture_test::resetAppState();
        AppState::getInstance()->hardwareInfo.calibration[HardwareInfo::Cal2_4GHz] = {0.5f, -120.0f};
        const std::string folder = capture_test::scratchFolder() + "/TEMP/";
        fs::create_directories(folder);
        path = folder + "history.db";
        store.setClock(clock.clock());
        ASSERT_TRUE(store.create(path));
        store.setDelayReport([this](const std::string&, const RecordQueue::Report& report) {
            std::lock_guard<std::mutex> lock(mutex);
            reports.push_back(report);
        });
    }
    void TearDown() override { store.close(); }

    void recordSweep()
    {
        clock.advance(100);
        const std::vector<float> levels(8, -70.0f);
        store.recordSpectrum(levels.data(), static_cast<int>(levels.size()), BandCode::k2_4GHz);
    }
    std::vector<RecordQueue::Report> reportsTold()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return reports;
    }
    size_t events() { return store.readEvents(0, kAllTime, false).size(); }

    std::string path;
    capture_test::TestClock clock;
    HistoryStore store;
    std::mutex mutex;
    std::vector<RecordQueue::Report> reports;
};

// Every write of the log takes 200 ms, so a commit takes the better part of
// a second: a read made meanwhile (the data step's, every 100 ms) returns
// within the time after which the writer counts as slow, with what was
// committed before, and the sweep shows once its commit is done.
TEST_F(LiveSlowDiskTest, AReadDoesNotWaitForABatchTheDiskHoldsUp)
{
    recordSweep();
    store.awaitWrites();
    ASSERT_EQ(events(), 2u);
    testsupport::SlowWrites slow("history.db-wal", 200ms);
    recordSweep();
    std::this_thread::sleep_for(20ms);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(events(), 2u);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::milliseconds(RecordQueue::kSlowWritesMs + 300))
        << "the read waited for the slow commit";
    EXPECT_TRUE(store.awaitWrites().settled);
    EXPECT_EQ(events(), 3u);
}

// Sweeps handed faster than a slow disk writes them pass the queue's bound:
// the wait and its end are told as writes that do not keep up, with the
// readings dropped, never as a lock. A close while a batch is written cuts
// it off when its quarter second is out: the close ends within a write of
// that, telling what it dropped, as the slow disk's doing.
TEST_F(LiveSlowDiskTest, WritesThatDoNotKeepUpAreToldAsSuchAndACloseCutsThemOff)
{
    // A commit writes a frame's header and its page apiece: longer than
    // the close's quarter second.
    constexpr auto kWrite = 250ms;
    store.setQueueBound(3, 0);
    testsupport::SlowWrites slow("history.db-wal", kWrite);
    for (int i = 0; i < 8; ++i)
        recordSweep();
    EXPECT_TRUE(store.awaitWrites().settled);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (reportsTold().size() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    std::vector<RecordQueue::Report> told = reportsTold();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].kind, RecordQueue::Report::Waiting);
    EXPECT_EQ(told[0].cause, RecordQueue::Cause::Slow);
    EXPECT_EQ(told[1].kind, RecordQueue::Report::CaughtUp);
    EXPECT_EQ(told[1].cause, RecordQueue::Cause::Slow);
    EXPECT_GT(told[1].dropped, 0u);
    const size_t written = events();
    EXPECT_EQ(written + told[1].dropped, 9u);

    for (int i = 0; i < 3; ++i)
        recordSweep();
    std::this_thread::sleep_for(20ms);
    const auto start = std::chrono::steady_clock::now();
    store.close();
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::milliseconds(RecordQueue::kCloseWaitMs) + kWrite + 400ms);
    told = reportsTold();
    ASSERT_EQ(told.size(), 3u);
    EXPECT_EQ(told[2].kind, RecordQueue::Report::Closed);
    EXPECT_EQ(told[2].cause, RecordQueue::Cause::Slow);
    // What the close dropped is all that the database lacks.
    capture_test::Probe probe(path);
    const size_t kept = static_cast<size_t>(probe.integer("SELECT count(*) FROM EVENTS")) - written;
    EXPECT_GT(told[2].queued, 0u);
    EXPECT_EQ(told[2].queued + kept, 3u);
}

// A batch that the disk holds up (every write of the log takes a second and
// a half, as on a disk that nearly stalls) is told while it lasts, once,
// as writes that do not keep up, though no reading is dropped and the
// writer is still in its writes; its end is told once the sweep is written
// and the writer has kept up for a while.
TEST_F(LiveSlowDiskTest, ABatchTheDiskHoldsUpIsToldWhileItLasts)
{
    recordSweep();
    ASSERT_TRUE(store.awaitWrites().settled);
    {
        testsupport::SlowWrites slow("history.db-wal", 1500ms);
        recordSweep();
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (reportsTold().empty() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        const std::vector<RecordQueue::Report> told = reportsTold();
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].kind, RecordQueue::Report::Waiting);
        EXPECT_EQ(told[0].cause, RecordQueue::Cause::Slow);
        EXPECT_EQ(told[0].queued, 1u);
        EXPECT_EQ(events(), 2u) << "told only once the sweep was written";
        EXPECT_TRUE(store.awaitWrites().settled);
    }
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (reportsTold().size() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    const std::vector<RecordQueue::Report> told = reportsTold();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[1].kind, RecordQueue::Report::CaughtUp);
    EXPECT_EQ(told[1].dropped, 0u);
    EXPECT_EQ(events(), 3u);
}

// A save clicked once three sweeps are written, and a sweep handed after
// it whose commit the disk holds up (its first write of the log waits at a
// gate, the writer holding the store with it): the save reads its snapshot
// and is made while that commit is still held, holding the three sweeps,
// where it waited for the writer's commit (on a slow disk, for a minute).
TEST_F(LiveSlowDiskTest, ASaveWhoseReadingsAreWrittenDoesNotWaitForACommitAfterThem)
{
    for (int i = 0; i < 3; ++i)
        recordSweep();
    ASSERT_TRUE(store.awaitWrites().settled);
    const std::shared_ptr<SavePoint> point = store.markSave();
    ASSERT_NE(point, nullptr);
    const auto reached = std::chrono::steady_clock::now() + 10s;
    while (point->outcome() == SavePoint::Outcome::Pending && std::chrono::steady_clock::now() < reached)
        std::this_thread::sleep_for(1ms);
    ASSERT_EQ(point->outcome(), SavePoint::Outcome::Held);

    capture_test::Gate gate;
    const std::string destination = fs::path(path).parent_path().parent_path().string() + "/saved.db";
    CaptureExport::Failure failure;
    bool heldThroughTheSave = false;
    {
        DatabaseWrites disk(path + "-wal", [&gate] {
            gate.pass();
            return 0;
        });
        recordSweep();
        ASSERT_TRUE(gate.reached(10s)) << "the sweep's commit wrote nothing";
        EXPECT_TRUE(store.exportRange(destination, 0, kAllTime, &failure, {}, nullptr, point)) << failure.detail;
        heldThroughTheSave = gate.holding();
        gate.open();
    }
    EXPECT_TRUE(heldThroughTheSave) << "the save waited for the commit the disk held up";
    capture_test::Probe saved(destination);
    EXPECT_EQ(saved.integer("SELECT count(*) FROM EVENTS WHERE event_type = 2"), 3);
    ASSERT_TRUE(store.awaitWrites().settled);
    EXPECT_EQ(events(), 5u);
}

} // namespace
