// The live database's log: its checkpoints run beside the recorder and the
// readers, who never wait for them, even on a disk that holds them up; the
// log stays bounded while the recording goes on; and closing folds nothing
// in, waiting for no disk, yet leaves every sweep readable wherever its
// folder has gone, for a start again to make afresh. A save awaiting its
// name holds no checkpoint back, and a close that comes late still closes
// every connection.
#include "AppState.h"
#include "BandCode.h"
#include "HistoryStore.h"
#include "SavePoint.h"
#include "SaveTemporary.h"

#include "support/CaptureTestSupport.h"
#include "support/DatabaseWrites.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using capture_test::Probe;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const int64_t kAllTime = std::numeric_limits<int64_t>::max();
constexpr int kBins = 768;
// The log a checkpoint is called for at: 1,000 pages with their frame
// headers.
constexpr uintmax_t kCheckpointLogBytes = 1000 * (4096 + 24);

// Records on a thread of its own, as the accessory's does, until it goes.
class BackgroundRecorder {
public:
    explicit BackgroundRecorder(std::function<void()> record)
        : thread_([this, record] {
            while (!stopping_) {
                record();
                ++recorded_;
            }
        })
    {
    }
    ~BackgroundRecorder() { stop(); }
    int recorded() const { return recorded_; }
    // Stops it; how many it recorded.
    int stop()
    {
        stopping_ = true;
        if (thread_.joinable())
            thread_.join();
        return recorded_;
    }

private:
    std::atomic<bool> stopping_{false};
    std::atomic<int> recorded_{0};
    std::thread thread_;
};

class LiveLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        capture_test::resetAppState();
        AppState::getInstance()->hardwareInfo.calibration[HardwareInfo::Cal2_4GHz] = {0.5f, -120.0f};
        folder = capture_test::scratchFolder() + "/TEMP/";
        fs::create_directories(folder);
        path = folder + "history.db";
        store.setClock(clock.clock());
        ASSERT_TRUE(store.create(path));
    }
    void TearDown() override
    {
        gate.open();
        store.close();
    }

    // A sweep of the accessory, a millisecond after the one before.
    void recordSweep()
    {
        clock.advance(1);
        store.recordSpectrum(levels.data(), kBins, BandCode::k2_4GHz);
    }
    uintmax_t logSize(const std::string& database) const
    {
        std::error_code missing;
        const uintmax_t size = fs::file_size(database + "-wal", missing);
        return missing ? 0 : size;
    }
    // The fresh history's settings event and the sweeps.
    size_t events() { return store.readEvents(0, kAllTime, false).size(); }

    capture_test::Gate gate;
    std::string folder;
    std::string path;
    const std::vector<float> levels = std::vector<float>(kBins, -70.0f);
    capture_test::TestClock clock;
    HistoryStore store;
};

// A checkpoint that the disk holds up in the middle of its writes into the
// database holds up neither the recorder nor a reader of the newest events
// (the data step, and so the frames): both go on meanwhile, and once the
// disk lets the checkpoint go, nothing recorded is missing.
TEST_F(LiveLogTest, ACheckpointHeldByTheDiskHoldsUpNeitherTheRecorderNorTheReader)
{
    const DatabaseWrites slowDisk(path, [this] {
        gate.pass();
        return 0;
    });
    // Each sweep counted once it is written: the store's writer goes on.
    BackgroundRecorder recorder([this] {
        recordSweep();
        store.awaitWrites();
    });
    ASSERT_TRUE(gate.reached(10s)) << "no checkpoint wrote into the database";
    // The clock first: a sweep is stamped as it is handed and counted once
    // it is written, so the clock may be a sweep ahead of the count, never
    // more, and what is counted from here on lies after the hold's time.
    const int64_t heldAt = clock.now();
    const int atHold = recorder.recorded() + 1;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (recorder.recorded() < atHold + 200 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    EXPECT_GE(recorder.recorded(), atHold + 200) << "the recorder waited for the checkpoint";
    // The reader gets the sweeps recorded while the checkpoint waits.
    const int64_t newest = store.latestEventTimestamp();
    EXPECT_GE(newest, heldAt + 200);
    EXPECT_EQ(store.readEvents(newest, newest, true).size(), 1u);
    EXPECT_TRUE(gate.holding()) << "the reader waited for the checkpoint";
    gate.open();
    const int recorded = recorder.stop();
    EXPECT_EQ(events(), static_cast<size_t>(recorded) + 1);
}

// However long the recording, its log is folded into the database and
// started over as it goes: at twice the pace of the fastest accessory (a
// commit every half millisecond), through 4,000 sweeps that would make a
// log of some 29 MB, it never holds more than twice a checkpoint's worth,
// and every sweep is kept.
TEST_F(LiveLogTest, TheLogStaysBoundedWhileRecording)
{
    constexpr int kSweeps = 4000;
    uintmax_t largest = 0;
    for (int i = 0; i < kSweeps; ++i) {
        recordSweep();
        largest = std::max(largest, logSize(path));
        std::this_thread::sleep_for(500us);
    }
    EXPECT_LE(largest, 2 * kCheckpointLogBytes) << "the log grew to " << largest << " bytes";
    EXPECT_EQ(events(), static_cast<size_t>(kSweeps) + 1);
}

// A save's copy is made as Save is clicked, and the snapshot of the click
// it reads is let go once it is made: however long its name is awaited
// afterwards, the log is folded in and started over as the recording goes
// on (through 4,000 sweeps that would make a log of some 29 MB it never
// holds more than twice a checkpoint's worth), where a snapshot held until
// the name kept every commit since the click in it. Named at last, the
// file holds exactly what was recorded up to the click.
TEST_F(LiveLogTest, ASaveAwaitingItsNameHoldsTheLogWithinItsBound)
{
    for (int i = 0; i < 5; ++i)
        recordSweep();
    const std::shared_ptr<SavePoint> point = store.markSave();
    ASSERT_NE(point, nullptr);
    SaveTemporary copy;
    ASSERT_TRUE(copy.createIn(capture_test::scratchFolder()));
    CaptureExport::Failure failure;
    ASSERT_TRUE(store.copyRange(copy, -1, -1, &failure, {}, nullptr, point)) << failure.detail;

    uintmax_t largest = 0;
    for (int i = 0; i < 4000; ++i) {
        recordSweep();
        largest = std::max(largest, logSize(path));
        std::this_thread::sleep_for(500us);
    }
    EXPECT_LE(largest, 2 * kCheckpointLogBytes) << "the log grew to " << largest << " bytes";

    const std::string named = capture_test::scratchFolder() + "/named.db";
    ASSERT_TRUE(store.placeCopy(copy, named, &failure)) << failure.detail;
    Probe file(named);
    EXPECT_EQ(file.integer("SELECT count(*) FROM EVENTS WHERE event_type = 2"), 5);
    EXPECT_EQ(file.integer("SELECT count(*) FROM EVENTS"), 6);
}

// The close at the program's end, reached past its deadline (the rest of
// the program's close took that long), with no thread held in a write:
// it still joins the writer and the checkpoints' thread and closes every
// connection of the live database, where it left the idle checkpoints'
// thread with its connection open to the process's end (a leak the leak
// checker found at every such close).
TEST_F(LiveLogTest, ACloseLatePastItsDeadlineStillClosesEveryConnection)
{
    for (int i = 0; i < 3; ++i)
        recordSweep();
    ASSERT_TRUE(store.awaitWrites().settled);
    const auto descriptorsOfTheDatabase = [this] {
        int count = 0;
        for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
            std::error_code unreadable;
            const std::string target = fs::read_symlink(entry.path(), unreadable).string();
            if (!unreadable && target.rfind(path, 0) == 0)
                ++count;
        }
        return count;
    };
    ASSERT_GT(descriptorsOfTheDatabase(), 0);
    store.beginClose();
    std::this_thread::sleep_for(std::chrono::milliseconds(4 * RecordQueue::kCloseWaitMs));
    EXPECT_TRUE(store.closeAtExit());
    EXPECT_EQ(descriptorsOfTheDatabase(), 0);
}

// A commit that meets the log's write lock held for a moment by another
// connection of the live database waits its turn rather than fail with
// "database is locked", which dropped the sweep: the checkpoint's
// connection, or the reader of a save, takes that lock for as long as it
// rebuilds the log's index after reading it half written, which happens
// now and then while the recording goes on flat out.
TEST_F(LiveLogTest, ACommitWaitsForTheLogsWriteLockHeldForAMoment)
{
    int failedWrites = 0;
    std::string lastFailure;
    store.setWriteReport([&](const std::string&, const StoreFailure* failure) {
        if (failure) {
            ++failedWrites;
            lastFailure = failure->reason;
        }
    });
    const size_t before = events();
    Probe other(path);
    other.exec("BEGIN IMMEDIATE;");
    std::thread release([&other] {
        std::this_thread::sleep_for(50ms);
        other.exec("COMMIT;");
    });
    for (int i = 0; i < 10; ++i)
        recordSweep();
    release.join();
    EXPECT_EQ(failedWrites, 0) << lastFailure;
    EXPECT_EQ(events(), before + 10);
}

// A checkpoint that meets a full disk (the database cannot grow, while the
// log still has room) is made again: the recording goes on meanwhile, and
// once the disk has room the log is folded in and started over.
TEST_F(LiveLogTest, ACheckpointThatMeetsAFullDiskIsMadeAgain)
{
    std::atomic<bool> full{true};
    std::atomic<int> refused{0};
    const DatabaseWrites disk(path, [&] {
        if (!full)
            return 0;
        ++refused;
        return ENOSPC;
    });
    int failedWrites = 0;
    store.setWriteReport(
        [&failedWrites](const std::string&, const StoreFailure* failure) { failedWrites += failure != nullptr; });
    // Each sweep written before the next, as paced sweeps are: a writer
    // left behind would fold many into one commit, and the log would not
    // reach a checkpoint's worth.
    auto recordFor = [this](int sweeps) {
        uintmax_t largest = 0;
        for (int i = 0; i < sweeps; ++i) {
            recordSweep();
            store.awaitWrites();
            largest = std::max(largest, logSize(path));
            std::this_thread::sleep_for(500us);
        }
        return largest;
    };
    // Past a checkpoint's worth: the checkpoints fail.
    recordFor(400);
    EXPECT_GT(refused.load(), 0) << "no checkpoint was made";
    EXPECT_GT(logSize(path), kCheckpointLogBytes);
    full = false;
    // Another two checkpoints' worth, which the log would hold on top if
    // no checkpoint were made again.
    EXPECT_LE(recordFor(600), 2 * kCheckpointLogBytes);
    EXPECT_EQ(failedWrites, 0) << "the recording stopped";
    EXPECT_EQ(events(), 1000u + 1);
}

// Closing writes nothing into the database (no checkpoint, which on a slow
// disk held the close up for seconds), whether the folder is still where
// it was or was renamed while the recording went on: the database and its
// log then hold every sweep and pass SQLite's check, and the store made
// again on the same path records afresh.
TEST_F(LiveLogTest, ClosingFoldsNothingInAndLeavesEverySweepReadable)
{
    struct Case {
        const char* name;
        bool renamed;
    };
    for (const Case& c : {Case{"in its folder", false}, Case{"its folder renamed", true}}) {
        SCOPED_TRACE(c.name);
        std::string database = path;
        if (!store.isOpen()) {
            ASSERT_TRUE(store.create(path));
        }
        for (int i = 0; i < 50; ++i)
            recordSweep();
        ASSERT_GT(logSize(path), 0u);
        if (c.renamed) {
            const std::string moved = capture_test::scratchFolder() + "/TEMP moved/";
            fs::rename(folder, moved);
            database = moved + "history.db";
            for (int i = 0; i < 50; ++i)
                recordSweep();
        }
        const size_t recorded = events();
        int written = 0;
        {
            DatabaseWrites writes(database, [&written] {
                ++written;
                return 0;
            });
            store.close();
        }
        EXPECT_EQ(written, 0) << "the close wrote into the database";
        {
            Probe left(database);
            EXPECT_EQ(left.text("PRAGMA integrity_check;"), "ok");
            EXPECT_EQ(left.integer("SELECT count(*) FROM EVENTS"), static_cast<int64_t>(recorded));
        }
        if (c.renamed) {
            EXPECT_FALSE(fs::exists(folder)) << "the folder was made again under its old name";
            fs::rename(fs::path(database).parent_path(), folder);
        }
        // A start again makes the database afresh, and records.
        ASSERT_TRUE(store.create(path));
        EXPECT_EQ(events(), 1u);
        recordSweep();
        EXPECT_EQ(events(), 2u);
        store.close();
    }
}

} // namespace
