// The thread-safe store: lifecycle, files that are not captures, and
// concurrent writers, reader and trimmer.
#include "AppState.h"
#include "BandCode.h"
#include "EventCursor.h"
#include "HistoryStore.h"

#include "support/CaptureTestSupport.h"
#include "support/FailingWrites.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <thread>

using capture_test::Probe;
namespace fs = std::filesystem;

namespace {

const int64_t kAllTime = std::numeric_limits<int64_t>::max();

void writeFile(const std::string& path, const std::string& bytes)
{
    // The temporary stream truncates any existing file, then flushes and closes at the end of this
    // statement, so the bytes are on disk before the next line runs.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Each test starts from reset app state and a scratch folder. Its store takes time from a test
// clock, so timestamps can be set and advanced by hand.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        capture_test::resetAppState();
        folder = capture_test::scratchFolder();
        store.setClock(clock.clock());
    }

    std::string folder;
    capture_test::TestClock clock;
    HistoryStore store;
};

// Ten clear events are recorded and the store is closed, so the old file holds eleven events; the
// recreated database must hold only its own opening event, with id 1 again.
TEST_F(StoreTest, CreateReplacesTheOldDatabaseAndItsCompanionFiles)
{
    const std::string path = folder + "/history.db";
    ASSERT_TRUE(store.create(path));
    for (int i = 0; i < 10; ++i)
        store.recordClearEvent();
    store.close();
    EXPECT_FALSE(store.isOpen());
    // Stale companions of an earlier run: a journal or log left behind
    // must not be applied to the new database.
    writeFile(path + "-journal", std::string(4096, '\x5A'));
    // Junk write-ahead log and shared-memory files sit beside the path as well; create must
    // succeed regardless.
    writeFile(path + "-wal", std::string(4096, '\x33'));
    writeFile(path + "-shm", std::string(32768, '\x77'));

    ASSERT_TRUE(store.create(path));
    EXPECT_TRUE(store.isOpen());
    EXPECT_FALSE(fs::exists(path + "-journal"));
    // The single event is the app-state change that create records for a fresh history; none of
    // the ten clear events survive.
    const std::vector<EventRecord> events = store.readEvents(0, kAllTime, false);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event_type, EventRecord::AppStateChange);
    EXPECT_EQ(events[0].id, 1);
}

// While the store is open, both create and open fail, whether aimed at another file or at the open
// one.
TEST_F(StoreTest, SecondCreateOrOpenIsRefusedAndTouchesNothing)
{
    const std::string first = folder + "/first.db";
    const std::string second = folder + "/second.db";
    ASSERT_TRUE(store.create(first));
    store.recordClearEvent();
    writeFile(second, "untouched");
    EXPECT_FALSE(store.create(second));
    EXPECT_FALSE(store.open(second));
    // Nine bytes is the length of "untouched", so the refused calls left the other file as
    // written.
    EXPECT_EQ(fs::file_size(second), 9u);
    // Two events: the one create recorded plus the clear event.
    EXPECT_EQ(store.readEvents(0, kAllTime, false).size(), 2u);
    EXPECT_FALSE(store.create(first)); // its own file neither
    EXPECT_EQ(store.readEvents(0, kAllTime, false).size(), 2u);
}

// On a closed store, records and startNewHistory are ignored, and reads return empty results or -1
// ids and timestamps.
TEST_F(StoreTest, AClosedStoreDoesNothing)
{
    store.close(); // closing a closed store is fine
    EXPECT_FALSE(store.isOpen());
    const float levels[] = {-50.0f};
    store.recordSpectrum(levels, 1, 0);
    store.recordAppState(true);
    store.startNewHistory();
    EXPECT_TRUE(store.readEvents(0, kAllTime, true).empty());
    EXPECT_EQ(store.readAppState(1).id, -1);
    EXPECT_EQ(store.readAppState(1).hardware_id, -1);
    EXPECT_EQ(store.readHardwareInfo(1).id, -1);
    EXPECT_TRUE(store.readHardwareInfo(1).silicon_id.empty());
    EXPECT_EQ(store.latestEventTimestamp(), -1);
    EXPECT_EQ(store.earliestEventTimestamp(), -1);
    EXPECT_FALSE(store.exportRange(folder + "/saved.db", 0, 10));
    // Opening a missing file fails and does not create it.
    EXPECT_FALSE(store.open(folder + "/does-not-exist.db"));
    EXPECT_FALSE(store.isOpen());
    EXPECT_FALSE(fs::exists(folder + "/does-not-exist.db"));

}

TEST_F(StoreTest, StartUpRecreatesTheLiveDatabaseInTheTempFolder)
{
    const char* writable = std::getenv("TREVALO_WRITABLE_PATH");
    ASSERT_NE(writable, nullptr);
    // The live database lives under the writable path in Trevalo/TEMP; a leftover file there must
    // be replaced, not reused.
    const fs::path expected = fs::path(writable) / "Trevalo" / "TEMP" / "history.db";
    fs::create_directories(expected.parent_path());
    writeFile(expected.string(), "an old run's leftovers");

    ASSERT_TRUE(HistoryStore::createLiveDatabase());
    AppState* app = AppState::getInstance();
    HistoryStore* live = app->liveHistory;
    ASSERT_NE(live, nullptr);
    ASSERT_NE(app->replayHistory, nullptr);
    // Live and replay are separate stores, and only the live one is opened at start-up.
    EXPECT_NE(live, app->replayHistory);
    EXPECT_TRUE(live->isOpen());
    EXPECT_FALSE(app->replayHistory->isOpen());
    EXPECT_EQ(live->readEvents(0, kAllTime, false).size(), 1u);
    Probe probe(expected.string());
    // Probe reads the file through SQL directly, confirming that the single event reached the disk
    // file, not just the store's view.
    EXPECT_EQ(probe.integer("SELECT COUNT(*) FROM EVENTS"), 1);

    // A second createAppStores keeps the existing live store instead of replacing it.
    HistoryStore::createAppStores();
    EXPECT_EQ(app->liveHistory, live);
    live->close();
}

// Files handed to replay that are not captures, or are damaged, fail to
// open and leave the store closed.
// Writes that the file system refuses (a full disk, a quota, a failing
// disk) are told once when they start failing, with why, and once when they
// work again; what could not be written is not in the database.
TEST_F(StoreTest, FailingWritesAreToldOnceAndSoIsTheirEnd)
{
    struct Case {
        int error;
        bool diskFull;
    };
    // ENOSPC and EDQUOT are reported as a full disk; EIO is reported as a failure that is not.
    for (const Case& c : {Case{ENOSPC, true}, Case{EDQUOT, true}, Case{EIO, false}}) {
        SCOPED_TRACE(std::strerror(c.error));
        const std::string path = folder + "/history.db";
        ASSERT_TRUE(store.create(path));
        std::vector<std::pair<std::string, std::optional<StoreFailure>>> reports;
        // The callback gets the database path and a failure, or null once writes succeed again.
        store.setWriteReport([&reports](const std::string& where, const StoreFailure* failure) {
            reports.emplace_back(where, failure ? std::optional<StoreFailure>(*failure) : std::nullopt);
        });
        const float levels[] = {-50.0f, -60.0f};
        store.recordSpectrum(levels, 2, 0);
        // The wait makes every queued write complete before the reports are checked, so a missing
        // report cannot be merely late.
        store.awaitWrites();
        EXPECT_TRUE(reports.empty());
        {
            // While this object lives, writes fail with the case's error; four records in a row
            // must still yield a single report.
            FailingWrites refused(c.error);
            store.recordSpectrum(levels, 2, 0);
            store.recordClearEvent();
            store.recordAppState(true);
            store.recordSpectrum(levels, 2, 0);
            store.awaitWrites();
        }
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].first, path);
        ASSERT_TRUE(reports[0].second.has_value());
        EXPECT_EQ(reports[0].second->diskFull, c.diskFull);
        EXPECT_EQ(reports[0].second->reason, std::strerror(c.error));

        // The first successful write after the failure produces the one recovery report; the
        // second produces none.
        store.recordSpectrum(levels, 2, 0);
        store.recordSpectrum(levels, 2, 0);
        store.awaitWrites();
        ASSERT_EQ(reports.size(), 2u);
        EXPECT_EQ(reports[1].first, path);
        EXPECT_FALSE(reports[1].second.has_value());
        // The fresh history's event, the first sweep and the two after.
        EXPECT_EQ(store.readEvents(0, kAllTime, false).size(), 4u);
        // The callback captures this iteration's reports by reference, so it is cleared before
        // that vector goes out of scope.
        store.setWriteReport(nullptr);
        // Closing lets the next case's create succeed, since create is refused on an open store.
        store.close();
    }
}

TEST_F(StoreTest, FilesThatAreNoCaptureDoNotOpen)
{
    // A real capture to damage.
    const std::string good = folder + "/good.db";
    {
        HistoryStore source;
        ASSERT_TRUE(source.create(good));
        const std::vector<float> sweep(768, -80.0f);
        // 400 sweeps of 768 levels make the export large; the size check below shows that the -1,
        // -1 export carries them.
        for (int i = 0; i < 400; ++i)
            source.recordSpectrum(sweep.data(), 768, BandCode::k6GHz);
        ASSERT_TRUE(source.exportRange(folder + "/saved.db", -1, -1));
    }
    std::string bytes;
    {
        std::ifstream in(folder + "/saved.db", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // With over 100,000 bytes, keeping half or the first 100 bytes still leaves a partial file
    // rather than an empty one.
    ASSERT_GT(bytes.size(), 100'000u);

    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
    };
    // Each case builds one bad file: half a real capture, plain text, zero bytes, the first 100
    // bytes only, or SQL files whose schema differs from a capture's.
    const Case cases[] = {
        {"truncated", [&](const std::string& p) { writeFile(p, bytes.substr(0, bytes.size() / 2)); }},
        {"text", [](const std::string& p) { writeFile(p, std::string(3000, 'x')); }},
        {"empty", [](const std::string& p) { writeFile(p, ""); }},
        {"header only", [&](const std::string& p) { writeFile(p, bytes.substr(0, 100)); }},
        {"events view",
         [](const std::string& p) {
             Probe probe(p);
             // The tables have the right names, but EVENTS is a view over another table, and it
             // must still be rejected.
             probe.exec("CREATE TABLE INFO (type, value); CREATE TABLE HARDWARE_INFO (id); CREATE TABLE APP_STATE "
                        "(id); CREATE TABLE T (id, timestamp, event_type, appstate_index, data);"
                        "INSERT INTO T VALUES (1, 5, 2, 1, x'00');"
                        "CREATE VIEW EVENTS AS SELECT * FROM T;");
         }},
        {"missing column",
         [](const std::string& p) {
             Probe probe(p);
             // Here EVENTS is a real table but lacks appstate_index.
             probe.exec("CREATE TABLE INFO (type, value); CREATE TABLE HARDWARE_INFO (id, product); CREATE TABLE "
                        "APP_STATE (id, hardware_id); CREATE TABLE EVENTS (id, timestamp, event_type, data);"
                        "INSERT INTO EVENTS VALUES (1, 5, 2, x'00');");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "/" + c.name + ".db";
        c.make(path);
        HistoryStore replay;
        // A refused file leaves the store closed, so timestamps read -1 and export writes nothing.
        EXPECT_FALSE(replay.open(path));
        EXPECT_FALSE(replay.isOpen());
        EXPECT_EQ(replay.latestEventTimestamp(), -1);
        const std::string saved = folder + "/" + c.name + "-saved.db";
        EXPECT_FALSE(replay.exportRange(saved, -1, -1));
        EXPECT_FALSE(fs::exists(saved));
        // The store is free for a capture afterwards.
        EXPECT_TRUE(replay.open(folder + "/saved.db"));
    }
}

// Writes, history restarts and deletes on an opened replay file change neither its contents nor
// its modification time.
TEST_F(StoreTest, ReplayFilesAreOpenedReadOnly)
{
    const std::string path = folder + "/capture.db";
    {
        HistoryStore source;
        ASSERT_TRUE(source.create(folder + "/history.db"));
        ASSERT_TRUE(source.exportRange(path, -1, -1));
    }
    const auto written = fs::last_write_time(path);
    ASSERT_TRUE(store.open(path));
    store.recordClearEvent();
    store.recordAppState(true);
    store.startNewHistory();
    store.deleteEvents(0, kAllTime);
    // Only the event from the source's create remains.
    EXPECT_EQ(store.readEvents(0, kAllTime, false).size(), 1u);
    store.close();
    EXPECT_EQ(fs::last_write_time(path), written);
}

// A follower of the store reads the last millisecond again: a row recorded
// there after a read is still returned, and none is returned twice.
TEST_F(StoreTest, CursorFindsLateRowsOfTheLastMillisecondOnce)
{
    // Fixing the clock at 1000 makes the first two clear events share one millisecond.
    clock.set(1000);
    ASSERT_TRUE(store.create(folder + "/history.db"));
    EventCursor cursor;
    store.recordClearEvent();
    auto ids = [&](int64_t from) {
        std::vector<int64_t> out;
        for (const EventRecord& event : cursor.readNew(store, from, kAllTime))
            out.push_back(event.id);
        return out;
    };
    const std::vector<int64_t> first = ids(0);
    ASSERT_FALSE(first.empty());
    const int64_t last = first.back();
    store.recordClearEvent(); // the same millisecond, after the read
    // The second event, recorded in the millisecond already read, is still returned, and only it.
    EXPECT_EQ(ids(0), std::vector<int64_t>{last + 1});
    // Reading again with nothing new returns nothing, so the re-read of the last millisecond
    // repeats no id.
    EXPECT_TRUE(ids(0).empty());
    clock.advance(1);
    store.recordClearEvent();
    EXPECT_EQ(ids(0), std::vector<int64_t>{last + 2});
    // 1002 is one past the millisecond of the newest event returned, which is 1001.
    EXPECT_EQ(cursor.nextTimestamp(), 1002);
    // Restarted: the whole window again, from its start.
    cursor.restart();
    // After restart, the read begins at the given start of 1001, so the event at 1000 is left out
    // and the one at 1001 is returned again.
    EXPECT_EQ(ids(1001), std::vector<int64_t>{last + 2});
}

// Two writers, a reader following the newest events and a trimmer, as the
// I/O thread, the accessory worker, the data step and the frame update
// use the live store. Run under ThreadSanitizer as well.
TEST_F(StoreTest, ConcurrentWritersReaderAndTrimmer)
{
    ASSERT_TRUE(store.create(folder + "/history.db"));
    HardwareInfo& hw = AppState::getInstance()->hardwareInfo;
    hw.calibration[HardwareInfo::Cal2_4GHz] = {0.5f, -120.0f};
    constexpr int kRounds = 300;
    std::atomic<int> writersDone{0};
    const std::vector<EventRecord> initial = store.readEvents(0, kAllTime, false);
    // Ids continue from the events create left, so all 600 writes below can be checked against a
    // known range.
    const int64_t firstId = initial.empty() ? 1 : initial.back().id + 1;

    std::thread sweeps([&] {
        const std::vector<float> sweep(256, -70.0f);
        for (int i = 0; i < kRounds; ++i) {
            // Both writers advance the shared clock before each write, so the final clock value is
            // the newest event's timestamp.
            clock.advance(1);
            store.recordSpectrum(sweep.data(), 256, BandCode::k2_4GHz);
        }
        ++writersDone;
    });
    std::thread worker([&] {
        std::vector<std::unique_ptr<AccessPoint>> list;
        list.push_back(std::make_unique<AccessPoint>());
        for (int i = 0; i < kRounds; ++i) {
            clock.advance(1);
            // The worker cycles through app state, SSID list and clear events; each write adds
            // exactly one event.
            if (i % 3 == 0)
                store.recordAppState(true);
            else if (i % 3 == 1)
                store.recordSsidList(list);
            else
                store.recordClearEvent();
        }
        ++writersDone;
    });
    // The reader follows the store as the data step does; whatever it never
    // returns must have been trimmed first.
    std::vector<int64_t> seen;
    EventCursor cursor;
    auto readNew = [&] {
        for (const EventRecord& event : cursor.readNew(store, 0, kAllTime)) {
            seen.push_back(event.id);
            std::vector<std::unique_ptr<AccessPoint>> decoded;
            // Every event goes through the SSID decoder, but only SSID-list events must come out
            // with the single entry written.
            store.decodeSsidListEvent(decoded, event);
            if (event.event_type == EventRecord::SsidList) {
                EXPECT_EQ(decoded.size(), 1u);
            }
            // Each event's app-state index must still resolve to a row while the trimmer is
            // deleting events.
            const StoredAppState state = store.readAppState(event.appstate_index);
            EXPECT_EQ(state.id, event.appstate_index);
        }
    };
    std::thread reader([&] {
        // The atomic counter stops the loop only once both writers have finished.
        while (writersDone < 2)
            readNew();
    });
    std::thread trimmer([&] {
        while (writersDone < 2) {
            // Events older than 100 ms before the newest are deleted; for example, with the newest
            // at 250, everything up to 150 goes.
            const int64_t latest = store.latestEventTimestamp();
            if (latest > 100)
                store.deleteEvents(0, latest - 100);
            // The result is discarded; the call only adds a concurrent read of the earliest
            // timestamp.
            store.earliestEventTimestamp();
        }
    });
    sweeps.join();
    worker.join();
    reader.join();
    trimmer.join();
    // The reader thread may stop before the last writes; this catches up so that the newest id is
    // seen.
    readNew(); // the next step catches up

    EXPECT_EQ(store.latestEventTimestamp(), clock.now());
    const std::vector<EventRecord> kept = store.readEvents(0, kAllTime, false);
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.back().timestamp, clock.now());
    // Ids come once each, in order; every one inserted (ids are handed out
    // in turn, and the last is never trimmed) was either seen or trimmed.
    for (size_t i = 1; i < seen.size(); ++i)
        ASSERT_LT(seen[i - 1], seen[i]);
    std::set<int64_t> keptIds;
    for (const EventRecord& event : kept)
        keptIds.insert(event.id);
    const std::set<int64_t> seenIds(seen.begin(), seen.end());
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), kept.back().id);
    // 2 × 300 writes give 600 events, so the last id is firstId + 599.
    EXPECT_EQ(kept.back().id, firstId + 2 * kRounds - 1) << "every write made one event";
    // Each id in the range was either returned by the reader or is no longer stored because the
    // trimmer removed it.
    for (int64_t id = firstId; id <= kept.back().id; ++id)
        EXPECT_TRUE(seenIds.count(id) || !keptIds.count(id)) << "event " << id << " was kept but never read";
}

} // namespace
