// Live capture database: insert rate of 768-bin sweeps, latency of the data
// step's read of the newest 100 ms, the time to save one hour out of a
// 24-hour recording (each saved file checked to hold every event of that
// hour), a save of the whole day beside the recorder and the data step's
// reads (the saved file checked to hold every event of the day) and how
// fast it stops, the waits of that recorder and reader during
// the save and during the live database's checkpoints, on the disk as it is
// and on one made slow, and a follower's reads of a burst of events that
// share one millisecond. Saved capture files: the cost of opening one for replay
// and the same newest-100-ms read of it, beside the live read, and a save
// of a replayed file of five million events, with rowids or without them,
// beside a reader.
//
// The recordings are made through the store itself with a simulated clock:
// one sweep every 86.4 ms, so that 10^6 sweeps span exactly 24 hours.
#include "AppState.h"
#include "BandCode.h"
#include "BenchDisk.h"
#include "BenchReference.h"
#include "BenchScratch.h"
#include "CaptureExport.h"
#include "EventCursor.h"
#include "HistoryRecorder.h"
#include "HistoryStore.h"
#include "ReadInterrupt.h"
#include "SavePoint.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kBins = 768;
constexpr double kSweepSpacingMs = 86.4;
constexpr int64_t kStart = 1'700'000'000'000;

const std::string& scratch()
{
    static const BenchScratch folder("capture-bench");
    return folder.path();
}

void prepareHardware()
{
    HardwareInfo& hw = AppState::getInstance()->hardwareInfo;
    hw.support_5GHz = true;
    hw.support_6E = true;
    hw.calibration[HardwareInfo::Cal5GHz] = {0.5f, -120.0f};
}

std::vector<float> sweepLevels()
{
    std::vector<float> levels(kBins);
    for (int i = 0; i < kBins; ++i)
        levels[i] = -110.0f + static_cast<float>(i % 160) * 0.5f;
    return levels;
}

// Runs `sql` on the database at `path` through a connection of its own.
bool execute(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    const bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
                    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// A live database holding `count` sweeps.
struct Recording {
    explicit Recording(int64_t count)
        : path(scratch() + "/live-" + std::to_string(count) + ".db")
    {
        prepareHardware();
        store.setClock([this] { return now.load(); });
        now = kStart;
        if (!store.create(path))
            std::abort();
        const std::vector<float> levels = sweepLevels();
        for (int64_t i = 0; i < count; ++i) {
            now = kStart + static_cast<int64_t>(static_cast<double>(i) * kSweepSpacingMs);
            store.recordSpectrum(levels.data(), kBins, BandCode::k6GHz);
            // Within the store's queue, handed far faster than it writes.
            if (i % 1000 == 999)
                store.awaitWrites();
        }
        store.awaitWrites();
        end = now;
        sweeps = count;
        // Recorded back to back, far faster than any accessory sends them,
        // the sweeps land in nearly every checkpoint, which then cannot
        // fold in the whole log: it is folded in now, so that what follows
        // reads the database as a live one is at an accessory's pace.
        if (!execute(path, "PRAGMA wal_checkpoint(TRUNCATE);"))
            std::abort();
    }

    // How many of the recorded sweeps are stamped within [from, to]: what a
    // read of that range must return.
    int64_t sweepsBetween(int64_t from, int64_t to) const
    {
        int64_t within = 0;
        for (int64_t i = 0; i < sweeps; ++i) {
            const int64_t time = kStart + static_cast<int64_t>(static_cast<double>(i) * kSweepSpacingMs);
            within += time >= from && time <= to;
        }
        return within;
    }

    std::string path;
    std::atomic<int64_t> now{0};
    int64_t end = 0;
    int64_t sweeps = 0;
    HistoryStore store;
};

// Reports how many events a read returned and fails the benchmark when the
// recording holds another number in that range: a figure of the wrong
// amount of data says nothing.
void checkEvents(benchmark::State& state, const char* counter, size_t events, int64_t expected)
{
    state.counters[counter] = static_cast<double>(events);
    if (static_cast<int64_t>(events) != expected)
        state.SkipWithError((std::string(counter) + ": " + std::to_string(events) + " events read, " +
                             std::to_string(expected) + " recorded in that range")
                                .c_str());
}

Recording& recording(int64_t count)
{
    static std::map<int64_t, std::unique_ptr<Recording>> recordings;
    std::unique_ptr<Recording>& slot = recordings[count];
    if (!slot)
        slot = std::make_unique<Recording>(count);
    return *slot;
}

// The live recording's rate: sweeps handed to the live store as the
// accessory's reader hands them, a round of them at a time, each round
// waited for (the queue never drops one past its bound), then every one
// counted in the database, the benchmark failing when one is missing. On
// a normal disk (0) and on one whose every write of the log takes the
// milliseconds given (40: a slow USB stick, a busy network folder).
void BM_InsertSpectrum768(benchmark::State& state)
{
    constexpr int kRound = 100;
    prepareHardware();
    HistoryStore store;
    const std::string path = scratch() + "/insert.db";
    if (!store.create(path))
        std::abort();
    const std::vector<float> levels = sweepLevels();
    int64_t handed = 0;
    double seconds = 0;
    {
        const BenchDisk disk(path, std::chrono::milliseconds(0), std::chrono::milliseconds(0),
                             std::chrono::milliseconds(state.range(0)));
        const auto start = bench_reference::Clock::now();
        for (auto _ : state) {
            for (int i = 0; i < kRound; ++i)
                store.recordSpectrum(levels.data(), kBins, BandCode::k6GHz);
            const RecordQueue::Awaited awaited = store.awaitWrites();
            handed += kRound;
            if (awaited.lost > 0) {
                state.SkipWithError((std::to_string(awaited.lost) + " sweeps could not be written").c_str());
                break;
            }
        }
        seconds = bench_reference::secondsSince(start);
    }
    // The fresh history's settings event besides the sweeps.
    const int64_t written =
        static_cast<int64_t>(store.readEvents(0, std::numeric_limits<int64_t>::max(), false).size()) - 1;
    state.counters["sweeps_written"] = static_cast<double>(written);
    if (written != handed)
        state.SkipWithError(
            (std::to_string(written) + " sweeps written of " + std::to_string(handed) + " handed").c_str());
    state.SetItemsProcessed(handed);
    state.counters["us_per_sweep"] = handed > 0 ? seconds * 1e6 / static_cast<double>(handed) : 0.0;
    store.close();
    for (const char* suffix : {"", "-wal", "-shm"})
        fs::remove(path + suffix);
}
BENCHMARK(BM_InsertSpectrum768)->Arg(0)->Arg(40)->Unit(benchmark::kMillisecond)->UseRealTime();

void readNewest(benchmark::State& state)
{
    Recording& r = recording(state.range(0));
    size_t events = 0;
    const auto start = bench_reference::Clock::now();
    for (auto _ : state) {
        const std::vector<EventRecord> newest = r.store.readEvents(r.end - 100, r.end, true);
        events = newest.size();
        benchmark::DoNotOptimize(newest.data());
    }
    checkEvents(state, "events", events, r.sweepsBetween(r.end - 100, r.end));
    state.counters["us_per_read"] =
        bench_reference::secondsSince(start) * 1e6 / static_cast<double>(std::max<int64_t>(1, state.iterations()));
}

// The same query on its own connection, prepared once and stepped with the
// same copies as the store's read: the floor the store's read is held to.
double preparedOnceMicroseconds(Recording& r)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(r.path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    const std::string sql = HistoryRecorder::eventsQuerySql(true);
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &query, nullptr);
    auto read = [&] {
        std::vector<EventRecord> events;
        sqlite3_bind_int64(query, 1, r.end - 100);
        sqlite3_bind_int64(query, 2, r.end);
        while (sqlite3_step(query) == SQLITE_ROW) {
            EventRecord event;
            event.id = sqlite3_column_int64(query, 0);
            event.timestamp = sqlite3_column_int64(query, 1);
            event.event_type = static_cast<uint8_t>(sqlite3_column_int64(query, 2));
            event.appstate_index = sqlite3_column_int64(query, 3);
            const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(query, 4));
            event.data.assign(bytes, bytes + sqlite3_column_bytes(query, 4));
            events.push_back(std::move(event));
        }
        sqlite3_reset(query);
        benchmark::DoNotOptimize(events.data());
    };
    bench_reference::meanSeconds(1000, read); // warm the cache
    const double seconds = bench_reference::meanSeconds(20000, read);
    sqlite3_finalize(query);
    sqlite3_close(db);
    return seconds * 1e6;
}

// Prints the prepared-once reference of the same run beside the figure;
// the goal is a ratio of at most 2.
void BM_ReadNewest100ms(benchmark::State& state)
{
    const double reference = preparedOnceMicroseconds(recording(state.range(0)));
    readNewest(state);
    state.counters["prepared_once_us"] = reference;
    state.counters["ratio"] = state.counters["us_per_read"] / reference;
}
BENCHMARK(BM_ReadNewest100ms)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

// The events of the capture file at `path` stamped within [from, to], by
// default all of them; -1 when it cannot be read.
int64_t eventsIn(const std::string& path, int64_t from = std::numeric_limits<int64_t>::min(),
                 int64_t to = std::numeric_limits<int64_t>::max())
{
    sqlite3* db = nullptr;
    sqlite3_stmt* count = nullptr;
    int64_t events = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT count(*) FROM EVENTS WHERE timestamp BETWEEN ?1 AND ?2;", -1, &count,
                           nullptr) == SQLITE_OK &&
        sqlite3_bind_int64(count, 1, from) == SQLITE_OK && sqlite3_bind_int64(count, 2, to) == SQLITE_OK &&
        sqlite3_step(count) == SQLITE_ROW)
        events = sqlite3_column_int64(count, 0);
    sqlite3_finalize(count);
    sqlite3_close(db);
    return events;
}

// Reports the events of the saved file at `path` and fails the benchmark,
// with both counts, when they are not the `expected` events the recording
// holds in the saved range: the time of a save that lost events says
// nothing. True when they are.
bool checkSaved(benchmark::State& state, const std::string& path, int64_t expected)
{
    const int64_t events = eventsIn(path);
    checkEvents(state, "events", static_cast<size_t>(std::max<int64_t>(events, 0)), expected);
    return events == expected;
}

// checkSaved with the timing paused, the file removed after: the timing
// goes on only when the file held every event expected.
bool savedWhole(benchmark::State& state, const std::string& path, int64_t expected)
{
    state.PauseTiming();
    const bool whole = checkSaved(state, path, expected);
    fs::remove(path);
    if (whole)
        state.ResumeTiming();
    return whole;
}

// The span of the recorded day's hour `hour` (from 0).
struct Hour {
    explicit Hour(int hour)
        : from(kStart + hour * int64_t{3'600'000})
        , to(from + 3'600'000 - 1)
    {
    }
    int64_t from;
    int64_t to;
};

// Each saved file must hold every event the recording holds in the hour.
void BM_SaveOneHourOf24(benchmark::State& state)
{
    Recording& r = recording(1'000'000);
    const Hour hour(12);
    const int64_t expected = r.sweepsBetween(hour.from, hour.to);
    int iteration = 0;
    for (auto _ : state) {
        const std::string saved = scratch() + "/hour-" + std::to_string(iteration++) + ".db";
        if (!r.store.exportRange(saved, hour.from, hour.to)) {
            state.SkipWithError("save failed");
            break;
        }
        if (!savedWhole(state, saved, expected))
            break; // skipped: the timing stays paused
    }
}
BENCHMARK(BM_SaveOneHourOf24)->Unit(benchmark::kMillisecond);

// The disk of the benchmarks below: as it is (argument 0), or made slow
// on purpose (1), as a slow or busy disk is: every sync 200 ms longer and
// every write into the live database file itself, which only checkpoints
// make, 1 ms longer.
BenchDisk benchDisk(benchmark::State& state, const std::string& database)
{
    const bool slow = state.range(0) != 0;
    return BenchDisk(database, std::chrono::milliseconds(slow ? 200 : 0), std::chrono::milliseconds(slow ? 1 : 0));
}

// The longest waits of a recorder writing a sweep every `writePace` (each
// stamped `kSweepSpacingMs` after the one before, from `now` on) and of a
// reader of the newest 100 ms every `readPace`, as the accessory and the
// data step do, while `work` runs beside them; the data step reads under
// the sweep lock, so a read's wait is what the frames may wait through it.
// Also the largest the store's log grew meanwhile.
struct Waits {
    double writeMs = 0;
    double readMs = 0;
    double logMb = 0;
};
template <typename Work>
Waits besideRecorderAndReader(HistoryStore& store, const std::string& path, std::atomic<int64_t>& now,
                              std::chrono::microseconds writePace, std::chrono::microseconds readPace, Work work)
{
    const std::vector<float> levels = sweepLevels();
    std::atomic<bool> working{true};
    std::atomic<int64_t> writeWaitNs{0};
    std::atomic<int64_t> readWaitNs{0};
    std::atomic<uintmax_t> logBytes{0};
    auto longest = [](std::atomic<int64_t>& slot, bench_reference::Clock::time_point start) {
        const int64_t ns =
            std::chrono::duration_cast<std::chrono::nanoseconds>(bench_reference::Clock::now() - start).count();
        if (ns > slot.load())
            slot = ns;
    };
    std::thread writer([&] {
        while (working.load()) {
            now += static_cast<int64_t>(kSweepSpacingMs);
            const auto start = bench_reference::Clock::now();
            store.recordSpectrum(levels.data(), kBins, BandCode::k6GHz);
            longest(writeWaitNs, start);
            std::this_thread::sleep_for(writePace);
        }
    });
    std::thread reader([&] {
        while (working.load()) {
            const int64_t newest = now.load();
            const auto start = bench_reference::Clock::now();
            benchmark::DoNotOptimize(store.readEvents(newest - 100, newest, true).data());
            longest(readWaitNs, start);
            std::error_code error;
            const uintmax_t size = fs::file_size(path + "-wal", error);
            if (!error && size > logBytes.load())
                logBytes = size;
            std::this_thread::sleep_for(readPace);
        }
    });
    work();
    working = false;
    writer.join();
    reader.join();
    Waits waits;
    waits.writeMs = static_cast<double>(writeWaitNs.load()) / 1e6;
    waits.readMs = static_cast<double>(readWaitNs.load()) / 1e6;
    waits.logMb = static_cast<double>(logBytes.load()) / (1024.0 * 1024.0);
    return waits;
}

void reportWaits(benchmark::State& state, const Waits& waits, const BenchDisk& disk)
{
    state.counters["write_wait_ms"] = waits.writeMs;
    state.counters["read_wait_ms"] = waits.readMs;
    state.counters["wal_mb"] = waits.logMb;
    state.counters["sync_ms"] = disk.longestSyncMs();
    state.counters["checkpoint_writes"] = static_cast<double>(disk.databaseWrites());
    state.counters["checkpoint_write_ms"] = disk.databaseWriteMs();
}

// The whole of a day's recording (10^6 sweeps) saved on a thread of its
// own, as the program saves (the recorded span, as the history menu asks),
// while the recorder goes on writing a sweep every 86.4 ms and a reader
// reads the newest 100 ms every 100 ms. Reported: the save's time
// (`save_ms`), the waits and the disk's figures (reportWaits): the save's
// own sync at its end is the longest; and the saved file's events, which
// must be every event of the day. (Before saves ran beside the frames,
// the whole save was the main thread's: every frame, input and SIGTERM
// waited for it.)
void BM_SaveDayBesideRecorderAndReader(benchmark::State& state)
{
    Recording& r = recording(1'000'000);
    // Every event of the day: the sweeps and the application state the
    // recording began with, counted before the recorder writes beside the
    // save (after the day's end).
    const int64_t expected = eventsIn(r.path, kStart, r.end);
    int iteration = 0;
    for (auto _ : state) {
        const std::string saved = scratch() + "/day-" + std::to_string(iteration++) + ".db";
        const BenchDisk disk = benchDisk(state, r.path);
        bool ok = false;
        double saveMs = 0;
        // The writer's sweeps come after the recording's end, as time goes
        // on: the recorded span, and so what later benchmarks read of its
        // newest 100 ms, stays what it was.
        const Waits waits = besideRecorderAndReader(
            r.store, r.path, r.now, std::chrono::microseconds(86'400), std::chrono::milliseconds(100), [&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                const auto start = bench_reference::Clock::now();
                std::thread saver([&] { ok = r.store.exportRange(saved, kStart, r.end); });
                saver.join();
                saveMs = bench_reference::secondsSince(start) * 1e3;
            });
        if (!ok) {
            state.SkipWithError("save failed");
            break;
        }
        state.counters["save_ms"] = saveMs;
        reportWaits(state, waits, disk);
        if (!savedWhole(state, saved, expected))
            break; // skipped: the timing stays paused
    }
}
BENCHMARK(BM_SaveDayBesideRecorderAndReader)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// An hour of the day's recording saved, as History -> Save does it, while
// the recorder goes on writing a sweep every 86.4 ms (and a reader reads
// the newest 100 ms every 100 ms) onto a disk whose every write of the live
// database's log takes the milliseconds given (0: as it is; 100: a slow USB
// stick, each commit holding the writer for the better part of a second).
// The save's point is marked as at the click: `point_ms` is the wait for
// the readings handed before it, a commit or two of the slow disk; then
// `copy_ms`, the save itself, which reads its own snapshot and waits for
// none of the writer's commits, so that it stays what it is on a normal
// disk. The saved file must hold every event of the hour.
void BM_SaveHourBesideSlowCommits(benchmark::State& state)
{
    Recording& r = recording(1'000'000);
    const Hour hour(6);
    const int64_t expected = r.sweepsBetween(hour.from, hour.to);
    int iteration = 0;
    for (auto _ : state) {
        const std::string saved = scratch() + "/slow-hour-" + std::to_string(iteration++) + ".db";
        const BenchDisk disk(r.path, std::chrono::milliseconds(0), std::chrono::milliseconds(0),
                             std::chrono::milliseconds(state.range(0)));
        bool ok = false;
        double pointMs = 0;
        double copyMs = 0;
        besideRecorderAndReader(
            r.store, r.path, r.now, std::chrono::microseconds(86'400), std::chrono::milliseconds(100), [&] {
                // The writer's commits are under way on the slow disk.
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                const auto clicked = bench_reference::Clock::now();
                const std::shared_ptr<SavePoint> point = r.store.markSave();
                while (point && point->outcome() == SavePoint::Outcome::Pending)
                    std::this_thread::sleep_for(std::chrono::microseconds(100));
                pointMs = bench_reference::secondsSince(clicked) * 1e3;
                const auto start = bench_reference::Clock::now();
                ok = point && r.store.exportRange(saved, hour.from, hour.to, nullptr, {}, nullptr, point);
                copyMs = bench_reference::secondsSince(start) * 1e3;
            });
        if (!ok) {
            state.SkipWithError("save failed");
            break;
        }
        state.counters["point_ms"] = pointMs;
        state.counters["copy_ms"] = copyMs;
        if (!savedWhole(state, saved, expected))
            break; // skipped: the timing stays paused
    }
}
BENCHMARK(BM_SaveHourBesideSlowCommits)->Arg(0)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);

// A fresh live database recorded in a hurry, a sweep every 5 ms, so that
// its log reaches a checkpoint's length every second or two, beside a
// reader of the newest 100 ms every 10 ms, for six seconds. Reported: the
// waits and the disk's figures (reportWaits); the goal is no wait over a
// frame (16 ms) whatever the syncs and the checkpoints take.
void BM_RecordBesideCheckpoints(benchmark::State& state)
{
    prepareHardware();
    const std::string path = scratch() + "/checkpointed.db";
    for (auto _ : state) {
        std::atomic<int64_t> now{kStart};
        HistoryStore store;
        store.setClock([&now] { return now.load(); });
        if (!store.create(path))
            std::abort();
        const BenchDisk disk = benchDisk(state, path);
        const Waits waits = besideRecorderAndReader(store, path, now, std::chrono::milliseconds(5),
                                                    std::chrono::milliseconds(10),
                                                    [] { std::this_thread::sleep_for(std::chrono::seconds(6)); });
        reportWaits(state, waits, disk);
        store.close();
    }
    for (const char* suffix : {"", "-wal", "-shm"})
        fs::remove(path + suffix);
}
BENCHMARK(BM_RecordBesideCheckpoints)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// A save of the day stopped 300 ms after it began, as closing the program
// stops it: `stop_ms` from the stop to the end of the save (the goal is
// well under the half second closing may take), with neither the file nor
// its temporary left.
void BM_StopASaveOfADay(benchmark::State& state)
{
    Recording& r = recording(1'000'000);
    for (auto _ : state) {
        const std::string saved = scratch() + "/stopped.db";
        ReadInterrupt interrupt;
        CaptureExport::Control control;
        control.interrupt = &interrupt;
        bool ok = true;
        std::thread saver([&] { ok = r.store.exportRange(saved, -1, -1, nullptr, control); });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const auto stopping = bench_reference::Clock::now();
        interrupt.raise();
        saver.join();
        state.counters["stop_ms"] = bench_reference::secondsSince(stopping) * 1e3;
        size_t left = 0;
        for (const auto& entry : fs::directory_iterator(scratch()))
            left += entry.path().filename().string().rfind(".capture-save-", 0) == 0 || entry.path() == saved;
        if (ok || left != 0)
            state.SkipWithError("the stopped save left a file");
    }
}
BENCHMARK(BM_StopASaveOfADay)->Iterations(1)->Unit(benchmark::kMillisecond);

// A capture file of 5,000,000 small events (64-byte blobs, a millisecond
// apart), made with SQL from a recorded skeleton, its events table with
// rowids or without them (its primary key the id).
std::string smallEventsFile(bool withoutRowids)
{
    const std::string path = scratch() + (withoutRowids ? "/keyed-5M.db" : "/rowids-5M.db");
    if (fs::exists(path))
        return path;
    prepareHardware();
    HistoryStore skeleton;
    const std::string live = scratch() + "/skeleton.db";
    skeleton.setClock([] { return kStart; });
    if (!skeleton.create(live))
        std::abort();
    skeleton.recordAppState(true);
    if (!skeleton.exportRange(path, -1, -1))
        std::abort();
    skeleton.close();
    const std::string table =
        withoutRowids ? "CREATE TABLE EVENTS (id INTEGER PRIMARY KEY, timestamp INTEGER NOT NULL, event_type TINYINT(4) "
                        "NOT NULL, appstate_index INTEGER NOT NULL, data BLOB) WITHOUT ROWID;"
                      : "CREATE TABLE EVENTS (id INTEGER PRIMARY KEY AUTOINCREMENT, timestamp INTEGER NOT NULL, "
                        "event_type TINYINT(4) NOT NULL, appstate_index INTEGER NOT NULL, data BLOB);";
    const std::string sql = "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; DROP TABLE EVENTS; " + table +
                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000000) "
                            "INSERT INTO EVENTS SELECT i, " +
                            std::to_string(kStart) + " + i, 2, (SELECT MIN(id) FROM APP_STATE), randomblob(64) FROM n;";
    if (!execute(path, sql))
        std::abort();
    return path;
}

// The 5,000,000-event file (argument: 0 with rowids, 1 without) replayed
// and saved whole on a thread of its own while a reader takes the store
// every millisecond for a settings row, as the data step and Live do.
// Reported: the save's time (`save_ms`), the median and the longest piece
// of the copy, each of which holds the store's lock throughout
// (`median_piece_ms`, `longest_piece_ms`: from one piece's end to the
// next's), and the longest the reader waited (`read_wait_ms`).
void BM_SaveReplayedFileBesideReader(benchmark::State& state)
{
    const std::string path = smallEventsFile(state.range(0) != 0);
    HistoryStore replay;
    if (!replay.open(path))
        std::abort();
    for (auto _ : state) {
        const std::string saved = scratch() + "/saved-5M.db";
        std::atomic<bool> saving{true};
        std::atomic<int64_t> readWaitNs{0};
        std::thread reader([&] {
            while (saving.load()) {
                const auto start = bench_reference::Clock::now();
                benchmark::DoNotOptimize(replay.readAppState(1));
                const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                       bench_reference::Clock::now() - start)
                                       .count();
                if (ns > readWaitNs.load())
                    readWaitNs = ns;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        std::vector<double> pieces;
        bench_reference::Clock::time_point pieceEnd{};
        CaptureExport::Control control;
        control.afterPiece = [&] {
            const auto now = bench_reference::Clock::now();
            if (pieceEnd != bench_reference::Clock::time_point{})
                pieces.push_back(std::chrono::duration<double>(now - pieceEnd).count());
            pieceEnd = now;
        };
        const auto start = bench_reference::Clock::now();
        const bool ok = replay.exportRange(saved, -1, -1, nullptr, control);
        const double saveMs = bench_reference::secondsSince(start) * 1e3;
        saving = false;
        reader.join();
        if (!ok)
            state.SkipWithError("save failed");
        state.counters["save_ms"] = saveMs;
        state.counters["median_piece_ms"] = bench_reference::percentile(pieces, 0.5) * 1e3;
        state.counters["longest_piece_ms"] = bench_reference::percentile(pieces, 1.0) * 1e3;
        state.counters["read_wait_ms"] = static_cast<double>(readWaitNs.load()) / 1e6;
        state.PauseTiming();
        fs::remove(saved);
        state.ResumeTiming();
    }
    replay.close();
}
BENCHMARK(BM_SaveReplayedFileBesideReader)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// Mean microseconds of the data step's two reads of the newest 100 ms of
// `store`: the range read, and the read on from a position (what a step
// that follows the store does).
struct NewestReads {
    double rangeUs;
    double followUs;
    // The events each read returned.
    size_t rangeEvents;
    size_t followEvents;
};
NewestReads newestReads(HistoryStore& store, int64_t end)
{
    NewestReads reads{};
    auto range = [&] {
        const std::vector<EventRecord> events = store.readEvents(end - 100, end, true);
        reads.rangeEvents = events.size();
        benchmark::DoNotOptimize(events.data());
    };
    auto follow = [&] {
        const std::vector<EventRecord> events =
            store.readEventsAfter(end - 100, std::numeric_limits<int64_t>::min(), end, true);
        reads.followEvents = events.size();
        benchmark::DoNotOptimize(events.data());
    };
    bench_reference::meanSeconds(1000, range); // warm the cache
    reads.rangeUs = bench_reference::meanSeconds(20000, range) * 1e6;
    reads.followUs = bench_reference::meanSeconds(20000, follow) * 1e6;
    return reads;
}

// The process's resident memory, in MB.
double residentMegabytes()
{
    std::ifstream statm("/proc/self/statm");
    double size = 0;
    double resident = 0;
    statm >> size >> resident;
    return resident * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The whole recording saved as a capture file, which (as every saved
// capture) has no index on its event times, opened for replay. Reported:
// the one-time open (`open_ms`, which reads the whole file, and the
// resident memory it adds, `open_rss_mb`), the newest-100-ms
// reads of the replayed file, and the same reads of the live database in
// the same run (`live_*`); the goal is a ratio of at most 2 for both.
void BM_ReadNewest100msReplayed(benchmark::State& state)
{
    Recording& r = recording(state.range(0));
    const std::string path = scratch() + "/replay-" + std::to_string(state.range(0)) + ".db";
    fs::remove(path);
    if (!r.store.exportRange(path, -1, -1))
        std::abort();
    const NewestReads live = newestReads(r.store, r.end);

    HistoryStore replay;
    const double residentBefore = residentMegabytes();
    const auto opening = bench_reference::Clock::now();
    if (!replay.open(path))
        std::abort();
    const double openMs = bench_reference::secondsSince(opening) * 1e3;
    const double openedResident = residentMegabytes() - residentBefore;
    NewestReads replayed{};
    for (auto _ : state)
        replayed = newestReads(replay, r.end);
    state.counters["open_ms"] = openMs;
    state.counters["open_rss_mb"] = openedResident;
    state.counters["range_us"] = replayed.rangeUs;
    state.counters["live_range_us"] = live.rangeUs;
    state.counters["range_ratio"] = replayed.rangeUs / live.rangeUs;
    state.counters["follow_us"] = replayed.followUs;
    state.counters["live_follow_us"] = live.followUs;
    state.counters["follow_ratio"] = replayed.followUs / live.followUs;
    const int64_t newest = r.sweepsBetween(r.end - 100, r.end);
    checkEvents(state, "range_events", replayed.rangeEvents, newest);
    checkEvents(state, "follow_events", replayed.followEvents, newest);
    checkEvents(state, "live_range_events", live.rangeEvents, newest);
    checkEvents(state, "live_follow_events", live.followEvents, newest);
    replay.close();
    fs::remove(path);
}
BENCHMARK(BM_ReadNewest100msReplayed)->Arg(100'000)->Arg(1'000'000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same read without the live database's timestamp index, for
// comparison: every read then scans the whole table. (It drops the live
// recording's index, so it runs after every benchmark that reads it.)
void BM_ReadNewest100msWithoutIndex(benchmark::State& state)
{
    Recording& r = recording(state.range(0));
    execute(r.path, "DROP INDEX IF EXISTS EVENTS_timestamp;");
    readNewest(state);
}
BENCHMARK(BM_ReadNewest100msWithoutIndex)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

// A burst of `count` 256-bin sweeps, all stamped with one millisecond, read
// by a follower of the store as the data step follows it: the reads that
// take the burst in, then ten steps that find nothing new. The second
// argument: 0 follows the live database, 1 the burst saved as a capture
// file and opened for replay. The cost per event stays flat as the burst
// grows (linear in its size), and a step that finds nothing costs the same
// whatever the burst.
void BM_FollowOneMillisecondBurst(benchmark::State& state)
{
    const int64_t count = state.range(0);
    const bool replayed = state.range(1) != 0;
    prepareHardware();
    HistoryStore store;
    const std::string path = scratch() + "/burst-" + std::to_string(count) + ".db";
    store.setClock([] { return kStart; });
    if (!store.create(path))
        std::abort();
    const std::vector<float> levels(256, -70.0f);
    for (int64_t i = 0; i < count; ++i) {
        store.recordSpectrum(levels.data(), 256, BandCode::k2_4GHz);
        if (i % 1000 == 999)
            store.awaitWrites();
    }
    store.awaitWrites();
    // The burst and the fresh history's own first event, every one written.
    const size_t expected = static_cast<size_t>(count) + 1;
    if (store.readEvents(kStart, kStart, false).size() != expected) {
        state.SkipWithError("sweeps of the burst were not written");
        return;
    }
    HistoryStore replay;
    const std::string saved = path + ".saved.db";
    if (replayed && (!store.exportRange(saved, -1, -1) || !replay.open(saved)))
        std::abort();
    HistoryStore& followed = replayed ? replay : store;

    double takeInSeconds = 0;
    double idleSeconds = 0;
    for (auto _ : state) {
        EventCursor cursor;
        size_t read = 0;
        const auto start = bench_reference::Clock::now();
        for (size_t got = 1; got > 0; read += got)
            got = cursor.readNew(followed, kStart - 300'000, kStart).size();
        takeInSeconds += bench_reference::secondsSince(start);
        if (read != expected)
            state.SkipWithError("events missing or read twice");
        const auto idle = bench_reference::Clock::now();
        for (int step = 0; step < 10; ++step)
            benchmark::DoNotOptimize(cursor.readNew(followed, kStart - 300'000, kStart).size());
        idleSeconds += bench_reference::secondsSince(idle) / 10;
    }
    const double iterations = static_cast<double>(std::max<int64_t>(1, state.iterations()));
    state.counters["ns_per_event"] = takeInSeconds * 1e9 / iterations / static_cast<double>(count);
    state.counters["idle_step_us"] = idleSeconds * 1e6 / iterations;
    replay.close();
    store.close();
    fs::remove(saved);
    for (const char* suffix : {"", "-wal", "-shm"})
        fs::remove(path + suffix);
}
BENCHMARK(BM_FollowOneMillisecondBurst)
    ->ArgsProduct({{37'500, 75'000, 150'000, 300'000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
