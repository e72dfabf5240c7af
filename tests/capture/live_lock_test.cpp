// The live database while another program holds its write lock (an SQLite
// browser with a change pending, a script): whoever records hands on and
// never waits for it, everything handed is kept, in order and as it was
// when handed, and written once the lock is let go; the wait is told once,
// and so is its end with what was dropped past the queue's bound; a save
// waits for every reading handed before it, saying why; a close does not
// wait for the lock; and a record whose write runs out of memory on the
// writer's thread is dropped alone. A save marked at its click holds what
// was handed before it, whatever is handed after; a lock taken again and
// again is one spell, told once; records that could not be written during
// a wait are told lost, not caught up; and the live database says it was
// created as its history began. A save of a past range waits only for what
// changes its range, and a save told that the lock holds it up is told of
// the disk once that holds it up instead.
#include "AppState.h"
#include "AtomicAccess.h"
#include "BandCode.h"
#include "HistoryStore.h"
#include "ReadInterrupt.h"
#include "SavePoint.h"

#include "support/FailingAllocation.h"
#include "support/FailingWrites.h"

#include "SlowWrites.h"
#include "support/CaptureTestSupport.h"
#include "support/OtherWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <sqlite3.h>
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
        // Room for every report kept: telling one allocates nothing on
        // the writer's thread, where a test makes an allocation fail.
        reports.reserve(64);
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

// A save made while the lock holds readings back waits for them, however
// long, and says why once it has waited a while; its interrupt (the close)
// stops it leaving no file. Saved once the lock is let go, the file holds
// every reading handed before the save, none missing.
TEST_F(LiveLockTest, ASaveWaitsThroughTheLockForEveryReadingHandedBeforeIt)
{
    OtherWriter other(path, "BEGIN IMMEDIATE;");
    ASSERT_EQ(other.said(), "ready");
    for (int i = 0; i < 5; ++i)
        recordSweep(-70.0f);
    const int64_t clicked = clock.now();
    const std::string folder = fs::path(path).parent_path().parent_path().string() + "/";

    struct Notice {
        std::mutex mutex;
        int told = 0;
        RecordQueue::Cause cause = RecordQueue::Cause::Slow;
        uint64_t remaining = 0;
    };
    const auto save = [&](const std::string& destination, ReadInterrupt* interrupt, Notice& notice,
                          CaptureExport::Failure& failure, std::atomic<bool>& done) {
        return std::thread([&, destination, interrupt] {
            CaptureExport::Control control;
            control.interrupt = interrupt;
            store.exportRange(destination, 0, clicked, &failure, control,
                              [&notice](RecordQueue::Cause cause, uint64_t remaining) {
                                  std::lock_guard<std::mutex> lock(notice.mutex);
                                  ++notice.told;
                                  notice.cause = cause;
                                  notice.remaining = remaining;
                              });
            done = true;
        });
    };

    // Stopped while it waits: no file, and it says it was stopped.
    ReadInterrupt interrupt;
    Notice first;
    CaptureExport::Failure stoppedFailure;
    std::atomic<bool> stoppedDone{false};
    std::thread stopped = save(folder + "stopped.db", &interrupt, first, stoppedFailure, stoppedDone);
    std::this_thread::sleep_for(std::chrono::milliseconds(RecordQueue::kTellAfterMs + 300));
    EXPECT_FALSE(stoppedDone) << "the save did not wait for the readings the lock held back";
    interrupt.raise();
    stopped.join();
    EXPECT_EQ(stoppedFailure.kind, CaptureExport::Failure::Stopped);
    EXPECT_FALSE(fs::exists(folder + "stopped.db"));
    {
        std::lock_guard<std::mutex> lock(first.mutex);
        EXPECT_EQ(first.told, 1);
        EXPECT_EQ(first.cause, RecordQueue::Cause::Locked);
        EXPECT_EQ(first.remaining, 5u);
    }

    // Let go while a second save waits: it saves all five.
    Notice second;
    CaptureExport::Failure failure;
    std::atomic<bool> done{false};
    std::thread saving = save(folder + "saved.db", nullptr, second, failure, done);
    std::this_thread::sleep_for(std::chrono::milliseconds(RecordQueue::kTellAfterMs + 300));
    EXPECT_FALSE(done);
    EXPECT_FALSE(fs::exists(folder + "saved.db"));
    EXPECT_EQ(other.end(), 0);
    saving.join();
    EXPECT_EQ(failure.kind, CaptureExport::Failure::None) << failure.detail;
    capture_test::Probe saved(folder + "saved.db");
    EXPECT_EQ(saved.integer("SELECT count(*) FROM EVENTS WHERE event_type = 2"), 5);
}

// A save that waits for readings which then cannot be written (the disk
// fills up as the lock is let go) makes no file and says how many are
// missing and why, where it would have saved a file without them.
TEST_F(LiveLockTest, ASaveWhoseReadingsCouldNotBeWrittenMakesNoFileAndSaysWhy)
{
    const std::string destination = fs::path(path).parent_path().parent_path().string() + "/unrecorded.db";
    CaptureExport::Failure failure;
    {
        OtherWriter other(path, "BEGIN IMMEDIATE;");
        ASSERT_EQ(other.said(), "ready");
        recordSweep(-70.0f);
        recordSweep(-60.0f);
        const int64_t clicked = clock.now();
        std::promise<void> waiting;
        std::thread save([&] {
            store.exportRange(destination, 0, clicked, &failure, {},
                              [&waiting](RecordQueue::Cause, uint64_t) { waiting.set_value(); });
        });
        ASSERT_EQ(waiting.get_future().wait_for(10s), std::future_status::ready);
        FailingWrites full(ENOSPC);
        EXPECT_EQ(other.end(), 0);
        save.join();
    }
    EXPECT_EQ(failure.kind, CaptureExport::Failure::Unrecorded);
    EXPECT_EQ(failure.eventsMissing, 2);
    EXPECT_EQ(failure.detail, std::strerror(ENOSPC));
    EXPECT_FALSE(fs::exists(destination));
}

// A record whose write finds no memory on the writer's thread (a settings
// row, whose statement is built there) is dropped alone, its writes rolled
// back and told, and the program goes on: the record of the same batch
// after it is written, naming the settings row that stands, no transaction
// is left open, and a wait for it says what became of it.
TEST_F(LiveLockTest, ARecordThatRunsOutOfMemoryOnTheWriterIsDroppedAloneAndTold)
{
    AppState* app = AppState::getInstance();
    std::optional<FailingAllocation> failing;
    RecordQueue::Awaited awaited;
    {
        // One batch, held together by the lock.
        OtherWriter other(path, "BEGIN IMMEDIATE;");
        ASSERT_EQ(other.said(), "ready");
        atomicStore(app->spectrum_settings.band, int32_t{1});
        clock.advance(100);
        store.recordAppState(true);
        recordSweep(-60.0f);
        // A wait for both, told once it waits: it then sees what becomes
        // of them.
        std::promise<void> waiting;
        std::thread waiter([&] {
            awaited = store.awaitWrites(nullptr, [&waiting](RecordQueue::Cause, uint64_t) { waiting.set_value(); });
        });
        ASSERT_EQ(waiting.get_future().wait_for(10s), std::future_status::ready);
        // The writer's next allocation is the settings row's.
        failing.emplace(FailingAllocation::onThread(RecordQueue::kThreadName, 1));
        EXPECT_EQ(other.end(), 0);
        waiter.join();
    }
    ASSERT_TRUE(failing->failed()) << "the writer allocated nothing";
    EXPECT_TRUE(awaited.settled);
    EXPECT_EQ(awaited.lost, 1u);
    EXPECT_EQ(awaited.loss, RecordQueue::Awaited::Loss::Threw);

    const std::vector<EventRecord> events = store.readEvents(0, kAllTime, true);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].event_type, EventRecord::Spectrum);
    EXPECT_EQ(events[1].data, std::vector<uint8_t>(8, 120));
    EXPECT_EQ(events[1].appstate_index, 1);
    EXPECT_EQ(store.readAppState(2).id, -1);
    const std::vector<RecordQueue::Report> told = awaitReports(3);
    const auto unwritable = std::find_if(told.begin(), told.end(), [](const RecordQueue::Report& report) {
        return report.kind == RecordQueue::Report::Unwritable;
    });
    ASSERT_NE(unwritable, told.end());
    EXPECT_EQ(unwritable->unwritable, 1u);
    OtherWriter after(path, "BEGIN IMMEDIATE;");
    EXPECT_EQ(after.said(), "ready") << "a transaction was left open";
    EXPECT_EQ(after.end(), 0);
}

// A save's point marked while the lock holds three sweeps back: whatever is
// handed after it (a new history, which empties the tables; a trim of
// everything; more sweeps) and written before the save reads, the file
// holds exactly the fresh history's settings event and those three sweeps,
// where the save read the database only after the writer had written all
// of it.
TEST_F(LiveLockTest, ASaveHoldsWhatWasHandedBeforeItsPointWhateverIsHandedAfter)
{
    const std::string folder = fs::path(path).parent_path().parent_path().string() + "/";
    const struct {
        const char* name;
        std::function<void()> after;
    } cases[] = {
        {"a new history", [this] { store.startNewHistory(); }},
        {"a trim of everything", [this] { store.deleteEvents(0, kAllTime); }},
        {"more sweeps", [this] {
             for (int i = 0; i < 3; ++i)
                 recordSweep(-40.0f);
         }},
    };
    int saved = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!store.isOpen()) {
            ASSERT_TRUE(store.create(path));
        }
        const std::string destination = folder + "point " + std::to_string(++saved) + ".db";
        CaptureExport::Failure failure;
        {
            OtherWriter other(path, "BEGIN IMMEDIATE;");
            ASSERT_EQ(other.said(), "ready");
            for (int i = 0; i < 3; ++i)
                recordSweep(-70.0f);
            std::shared_ptr<SavePoint> point = store.markSave();
            ASSERT_NE(point, nullptr);
            c.after();
            recordSweep(-30.0f);
            std::thread save([&] { store.exportRange(destination, 0, kAllTime, &failure, {}, nullptr, point); });
            std::this_thread::sleep_for(100ms);
            EXPECT_FALSE(fs::exists(destination)) << "saved before the sweeps of the click were written";
            EXPECT_EQ(other.end(), 0);
            save.join();
        }
        EXPECT_EQ(failure.kind, CaptureExport::Failure::None) << failure.detail;
        capture_test::Probe file(destination);
        EXPECT_EQ(file.integer("SELECT count(*) FROM EVENTS"), 4);
        EXPECT_EQ(file.integer("SELECT count(*) FROM EVENTS WHERE event_type = 2"), 3);
        // -70 dBm each, at 0.5 dB a step from -120 dBm.
        EXPECT_EQ(file.integer("SELECT count(*) FROM EVENTS WHERE event_type = 2 AND data = x'6464646464646464'"), 3);
        // The recording went on after the point.
        EXPECT_EQ(store.readEvents(0, kAllTime, false).back().event_type, EventRecord::Spectrum);
        store.close();
    }
}

// INFO's 'created' is the moment the history began, which its first event
// is stamped with, whenever the writer gets to write it: at the store's
// start, and for a fresh history handed while the lock held it back for
// seconds.
TEST_F(LiveLockTest, TheLiveDatabaseWasCreatedAsItsHistoryBegan)
{
    // 2023-11-14 22:13:20.000 UTC, the clock's start.
    EXPECT_EQ(capture_test::Probe(path).text("SELECT value FROM INFO WHERE type = 'created'"), "2023-11-14 22:13:20.000");
    {
        OtherWriter other(path, "BEGIN IMMEDIATE;");
        ASSERT_EQ(other.said(), "ready");
        clock.advance(61'234);
        store.startNewHistory();
        clock.advance(5'000);
        recordSweep(-60.0f);
        EXPECT_EQ(other.end(), 0);
    }
    ASSERT_TRUE(store.awaitWrites().settled);
    capture_test::Probe probe(path);
    EXPECT_EQ(probe.text("SELECT value FROM INFO WHERE type = 'created'"), "2023-11-14 22:14:21.234");
    EXPECT_EQ(probe.integer("SELECT MIN(timestamp) FROM EVENTS"), 1'700'000'061'234);
}

// Another program that takes the write lock again and again holds the
// recording up many times over: a script committing in a loop (held 60 ms,
// let go for a moment), and one that holds it 400 ms out of every 1.9 s,
// longer apart than the two seconds the writer must keep up for. Each is
// one spell, told once as it begins and once as it ends, after the writer
// has kept up for a while; every sweep is written.
TEST_F(LiveLockTest, ALockTakenAgainAndAgainIsOneSpellToldOnce)
{
    // The second at the demo's pace, a sweep every 250 ms.
    const struct {
        const char* name;
        std::chrono::milliseconds held;
        std::chrono::microseconds free;
        std::chrono::milliseconds every;
        int sweeps;
    } cases[] = {
        {"a loop of commits", 60ms, 300us, 50ms, 60},
        {"a lock now and then", 400ms, 1500ms, 250ms, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!store.isOpen()) {
            ASSERT_TRUE(store.create(path));
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            reports.clear();
        }
        std::atomic<bool> stop{false};
        std::thread script([&] {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
            sqlite3_busy_timeout(db, 1000);
            while (!stop) {
                if (sqlite3_exec(db, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr) == SQLITE_OK) {
                    std::this_thread::sleep_for(c.held);
                    sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
                }
                std::this_thread::sleep_for(c.free);
            }
            sqlite3_close(db);
        });
        for (int i = 0; i < c.sweeps; ++i) {
            recordSweep(-60.0f);
            std::this_thread::sleep_for(c.every);
        }
        stop = true;
        script.join();
        ASSERT_TRUE(store.awaitWrites().settled);
        EXPECT_EQ(store.readEvents(0, kAllTime, false).size(), static_cast<size_t>(c.sweeps) + 1);
        std::vector<RecordQueue::Report> told = awaitReports(2);
        // Nothing more once the spell's end is told.
        std::this_thread::sleep_for(std::chrono::milliseconds(RecordQueue::kSpellQuietMs + 500));
        told = reportsTold();
        ASSERT_EQ(told.size(), 2u);
        EXPECT_EQ(told[0].kind, RecordQueue::Report::Waiting);
        EXPECT_EQ(told[0].cause, RecordQueue::Cause::Locked);
        EXPECT_EQ(told[1].kind, RecordQueue::Report::CaughtUp);
        EXPECT_GT(told[1].waitedMs, 1000);
        store.close();
    }
}

// A save of a past range, clicked while another program's lock holds back
// the readings recorded after the range: it waits for none of them, and is
// made during the hold, holding the range as it was recorded. A range that
// reaches into the held readings waits for those of them it holds only,
// its notice counting just those; and one that a trim held back changes
// waits for the trim, whose readings it then lacks.
TEST_F(LiveLockTest, ASaveOfAPastRangeWaitsOnlyForWhatChangesItsRange)
{
    const std::string folder = fs::path(path).parent_path().parent_path().string() + "/";
    const struct {
        const char* name;
        // The range's end, after the last written sweep; the trim's end
        // (none when 0), after the first.
        int64_t toAfterWritten;
        int64_t trimAfterFirst;
        bool waits;
        uint64_t noticed;
        int64_t sweeps;
    } cases[] = {
        {"written readings", 0, 0, false, 0, 5},
        {"two held readings in it", 200, 0, true, 2, 7},
        {"a trim held back", 0, 150, true, 1, 3},
    };
    int saved = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!store.isOpen()) {
            ASSERT_TRUE(store.create(path));
        }
        const int64_t first = clock.now() + 100;
        for (int i = 0; i < 5; ++i)
            recordSweep(-70.0f);
        const int64_t written = clock.now();
        ASSERT_TRUE(store.awaitWrites().settled);
        const std::string destination = folder + "range " + std::to_string(++saved) + ".db";
        CaptureExport::Failure failure;
        std::mutex noticeMutex;
        uint64_t noticed = 0;
        {
            OtherWriter other(path, "BEGIN IMMEDIATE;");
            ASSERT_EQ(other.said(), "ready");
            for (int i = 0; i < 4; ++i)
                recordSweep(-40.0f);
            // A trim of the sweeps up to `trimAfterFirst` past the first,
            // with a sweep beside it, a clear, as the frames hand them.
            if (c.trimAfterFirst > 0)
                store.deleteEvents(0, first + c.trimAfterFirst);
            std::promise<bool> made;
            std::thread save([&] {
                made.set_value(store.exportRange(destination, first, written + c.toAfterWritten, &failure, {},
                                                 [&](RecordQueue::Cause, uint64_t remaining) {
                                                     std::lock_guard<std::mutex> lock(noticeMutex);
                                                     noticed = std::max(noticed, remaining);
                                                 }));
            });
            std::future<bool> done = made.get_future();
            const auto during = done.wait_for(c.waits ? std::chrono::milliseconds(RecordQueue::kTellAfterMs + 500) : 10s);
            EXPECT_EQ(during == std::future_status::ready, !c.waits);
            EXPECT_EQ(other.end(), 0);
            save.join();
            EXPECT_TRUE(done.get()) << failure.detail;
        }
        {
            std::lock_guard<std::mutex> lock(noticeMutex);
            EXPECT_EQ(noticed, c.noticed);
        }
        capture_test::Probe file(destination);
        EXPECT_EQ(file.integer("SELECT count(*) FROM EVENTS"), c.sweeps);
        EXPECT_EQ(file.integer("SELECT count(*) FROM EVENTS WHERE event_type = 2 AND data = x'6464646464646464'"),
                  std::min<int64_t>(c.sweeps, 5 - c.trimAfterFirst / 100));
        store.close();
    }
}

// A save that waits for readings another program's lock holds back says
// so; the lock let go while the disk then holds the writes up (each takes
// two seconds, as on a disk that all but stalls), the save is told that
// the disk holds them now, while the first of them is still under way,
// where it went on blaming the lock until a write was done; and it is made
// once they are written.
TEST_F(LiveLockTest, ASaveWaitingIsToldTheDiskOnceTheLockGoesAndTheDiskHoldsTheWrites)
{
    const std::string destination = fs::path(path).parent_path().parent_path().string() + "/told.db";
    std::mutex noticeMutex;
    std::condition_variable changed;
    std::vector<RecordQueue::Cause> causes;
    const auto toldAs = [&](RecordQueue::Cause cause) {
        std::unique_lock<std::mutex> lock(noticeMutex);
        return changed.wait_for(lock, 10s, [&] { return !causes.empty() && causes.back() == cause; });
    };
    CaptureExport::Failure failure;
    bool saved = false;
    std::thread save;
    {
        OtherWriter other(path, "BEGIN IMMEDIATE;");
        ASSERT_EQ(other.said(), "ready");
        for (int i = 0; i < 3; ++i)
            recordSweep(-70.0f);
        const int64_t clicked = clock.now();
        save = std::thread([&] {
            saved = store.exportRange(destination, 0, clicked, &failure, {},
                                      [&](RecordQueue::Cause cause, uint64_t remaining) {
                                          std::lock_guard<std::mutex> lock(noticeMutex);
                                          if (remaining > 0)
                                              causes.push_back(cause);
                                          changed.notify_all();
                                      });
        });
        ASSERT_TRUE(toldAs(RecordQueue::Cause::Locked));
        {
            testsupport::SlowWrites slow("history.db-wal", 2000ms);
            EXPECT_EQ(other.end(), 0);
            EXPECT_TRUE(toldAs(RecordQueue::Cause::Slow)) << "still told that the lock holds the save up";
            EXPECT_EQ(capture_test::Probe(path).integer("SELECT count(*) FROM EVENTS WHERE event_type = 2"), 0)
                << "told of the disk only once a write was done";
        }
        save.join();
    }
    EXPECT_TRUE(saved) << failure.detail;
    capture_test::Probe file(destination);
    EXPECT_EQ(file.integer("SELECT count(*) FROM EVENTS WHERE event_type = 2"), 3);
}

// Records that waited for the lock and then could not be written (the disk
// filled up meanwhile) end the wait told as lost, with the system's words,
// where the end was told as the recording having caught up.
TEST_F(LiveLockTest, AWaitWhoseRecordsCouldNotBeWrittenEndsToldAsLost)
{
    {
        OtherWriter other(path, "BEGIN IMMEDIATE;");
        ASSERT_EQ(other.said(), "ready");
        recordSweep(-70.0f);
        recordSweep(-60.0f);
        ASSERT_EQ(awaitReports(1).size(), 1u);
        FailingWrites full(ENOSPC);
        EXPECT_EQ(other.end(), 0);
        ASSERT_TRUE(store.awaitWrites().settled);
    }
    const std::vector<RecordQueue::Report> told = awaitReports(2);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[1].kind, RecordQueue::Report::CaughtUp);
    EXPECT_EQ(told[1].failed, 2u);
    EXPECT_EQ(told[1].failure, std::strerror(ENOSPC));
}

} // namespace
