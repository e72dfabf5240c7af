// Opening a capture file for replay beside the frames: what the main thread
// waits for when a second file is picked while the first is still being
// read, how long the program's closing waits for an open under way, and
// what the main thread spends letting a replayed file go (Live); and what
// an open costs more for a capture whose rows lie in the log beside it.
// The open's pass over the events, beside the same pass as it was before it
// noted the bands and as it first noted them; and a look at a replayed file
// whose times moved, which reads the whole file again.
//
// The captures are made of tiny events (a few bytes of data each), so
// that millions of them fit a few hundred megabytes and the open is as
// long as a capture of that many events can make it.
#include "AppState.h"
#include "BenchReference.h"
#include "BenchScratch.h"
#include "CaptureCloser.h"
#include "CaptureFile.h"
#include "CaptureOpener.h"
#include "EventRecord.h"
#include "EventTimeIndex.h"
#include "HistoryRecorder.h"
#include "HistoryStore.h"
#include "SqlStatement.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

constexpr int64_t kStart = 1'700'000'000'000;

const std::string& scratch()
{
    static const BenchScratch folder("opener-bench");
    return folder.path();
}

// A saved capture of `events` tiny events, one a millisecond, made once.
// With `inItsLog`, every event still lies in the log beside it: its writer,
// still at work, keeps its connection open while the program runs and
// never folds the log into the file (the program's TEMP folder, where the
// open copies such a capture, is in the scratch folder). The events are of
// `eventType` (by default, power samples), all under the first settings
// row.
const std::string& capture(int64_t events, bool inItsLog = false, int eventType = EventRecord::Power)
{
    static std::map<std::tuple<int64_t, bool, int>, std::string> made;
    std::string& path = made[{events, inItsLog, eventType}];
    if (!path.empty())
        return path;
    setenv("TREVALO_WRITABLE_PATH", scratch().c_str(), 1);
    path = scratch() + (inItsLog ? "/logged-" : "/tiny-") + std::to_string(eventType) + "-" + std::to_string(events) +
           ".db";
    HistoryStore store;
    store.setClock([] { return kStart; });
    if (!store.create(path))
        std::abort();
    store.close();
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    const std::string sql = std::string(inItsLog ? "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                                                 : "PRAGMA journal_mode=DELETE;") +
                            "DROP INDEX IF EXISTS EVENTS_timestamp;"
                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                            std::to_string(events) +
                            ") INSERT INTO EVENTS(timestamp, event_type, appstate_index, data) SELECT " +
                            std::to_string(kStart) + " + i, " + std::to_string(eventType) + ", 1, x'00' FROM n;";
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        std::abort();
    if (!inItsLog)
        sqlite3_close(db);
    return path;
}

// Starts opening the capture of the benchmark's size and lets `ms` pass,
// untimed.
void startOpening(benchmark::State& state, int ms)
{
    state.PauseTiming();
    CaptureOpener::getInstance()->open(capture(state.range(0)), nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    state.ResumeTiming();
}

// The whole open of the capture, for scale; with a second argument of 1,
// of the capture whose events lie in the log beside it (the copy into the
// TEMP folder that reads them, then the open of the copy).
void BM_OpenWhole(benchmark::State& state)
{
    const std::string& path = capture(state.range(0), state.range(1) != 0);
    for (auto _ : state) {
        HistoryRecorder recorder;
        if (!recorder.open(path))
            state.SkipWithError("the capture did not open");
    }
}
BENCHMARK(BM_OpenWhole)
    ->Args({5'000'000, 0})
    ->Args({8'000'000, 0})
    ->Args({5'000'000, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The events counted and the memory for their index taken, as
// EventTimeIndex::build does before its pass.
std::vector<EventTimeIndex::Entry> countedEntries(sqlite3* connection)
{
    SqlStatement count(connection, "SELECT count(*) FROM main.EVENTS;");
    int64_t rows = 0;
    count.forEachRow([&] { rows = count.int64(0); });
    std::vector<EventTimeIndex::Entry> entries;
    entries.reserve(static_cast<size_t>(rows));
    return entries;
}

// The pass over the events as it was before it noted the bands: times and
// ids only, the types told by functions in the statement (the sort left
// out). The rows it indexed.
size_t passBeforeBands(sqlite3* connection)
{
    std::vector<EventTimeIndex::Entry> entries = countedEntries(connection);
    SqlStatement scan(connection, "SELECT timestamp, id FROM main.EVENTS WHERE typeof(timestamp) IN "
                                  "('integer', 'real') AND id >= 0;");
    scan.forEachRow([&] { entries.push_back({scan.int64(0), scan.int64(1)}); });
    return entries.size();
}

// The same pass as it first noted the bands: three more values a row,
// their types told by functions in the statement, and each row's type and
// settings handed to a std::function, which looked a sweep's settings up
// where they differed from the sweep before. The rows it indexed.
size_t passWithACallPerRow(sqlite3* connection, const std::function<void(int64_t, int64_t)>& seen)
{
    std::vector<EventTimeIndex::Entry> entries = countedEntries(connection);
    SqlStatement scan(connection, "SELECT timestamp, id, typeof(timestamp) = 'real', event_type, appstate_index "
                                  "FROM main.EVENTS WHERE typeof(timestamp) IN ('integer', 'real');");
    int64_t earliest = std::numeric_limits<int64_t>::max();
    int64_t latest = std::numeric_limits<int64_t>::min();
    scan.forEachRow([&] {
        const int64_t time = scan.int64(0);
        const bool fraction = scan.int64(2) != 0;
        earliest = std::min(earliest, fraction ? static_cast<int64_t>(scan.real(0)) : time);
        latest = std::max(latest, fraction ? static_cast<int64_t>(scan.real(0)) : time);
        if (scan.int64(1) < 0)
            return;
        entries.push_back({time, scan.int64(1)});
        seen(scan.int64(3), scan.int64(4));
    });
    benchmark::DoNotOptimize(earliest + latest);
    return entries.size();
}

// The open's pass over a capture of sweeps (the case where it reads every
// row's type and settings), timed whole: EventTimeIndex::build as the open
// calls it. Beside it, measured in the same run right before each pass,
// the pass as it was before it noted the bands ("before_bands_s") and as
// it first noted them, with a call per row ("call_per_row_s"); "ratio" is
// the pass over the first. The goal: a ratio of about 1.
void BM_IndexPass(benchmark::State& state)
{
    const std::string& path = capture(state.range(0), false, EventRecord::Spectrum);
    sqlite3* connection = nullptr;
    sqlite3_open_v2(CaptureFile::immutableUri(path).c_str(), &connection, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                    nullptr);
    double before = 0;
    double callPerRow = 0;
    int64_t settingsTold = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto start = bench_reference::Clock::now();
        const size_t beforeRows = passBeforeBands(connection);
        before += bench_reference::secondsSince(start);
        std::optional<int64_t> lastSweepSettings;
        start = bench_reference::Clock::now();
        const size_t callRows = passWithACallPerRow(connection, [&](int64_t eventType, int64_t appstateIndex) {
            if (static_cast<uint8_t>(eventType) != EventRecord::Spectrum || appstateIndex == lastSweepSettings)
                return;
            lastSweepSettings = appstateIndex;
            ++settingsTold;
        });
        callPerRow += bench_reference::secondsSince(start);
        state.ResumeTiming();
        EventTimeIndex index;
        if (index.build(connection, nullptr, [&](int64_t) { ++settingsTold; }) != EventTimeIndex::Build::Built ||
            index.size() <= static_cast<size_t>(state.range(0)) || beforeRows != index.size() ||
            callRows != index.size()) {
            state.SkipWithError("a pass did not index every event");
            break;
        }
    }
    sqlite3_close(connection);
    const double passes = static_cast<double>(std::max<int64_t>(1, state.iterations()));
    state.counters["before_bands_s"] = before / passes;
    state.counters["call_per_row_s"] = callPerRow / passes;
    state.counters["settings_told"] = static_cast<double>(settingsTold) / passes;
}
BENCHMARK(BM_IndexPass)->Arg(5'000'000)->Iterations(3)->Unit(benchmark::kMillisecond);

// A look at a replayed capture whose times moved (a touch before each, not
// timed): its header, its locks and its whole content read again, on the
// looking thread. "mb" is the file's size; "ms_per_gb" the look's time for
// a gigabyte at that pace.
void BM_LookAfterATouch(benchmark::State& state)
{
    const std::string& path = capture(state.range(0));
    HistoryRecorder recorder;
    if (!recorder.open(path)) {
        state.SkipWithError("the capture did not open");
        return;
    }
    struct stat info {};
    ::stat(path.c_str(), &info);
    int64_t touch = 0;
    double looked = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A time of its own for each touch: every look sees the times move.
        const struct timespec times[2] = {{kStart / 1000 + ++touch, 0}, {kStart / 1000 + touch, 0}};
        utimensat(AT_FDCWD, path.c_str(), times, 0);
        state.ResumeTiming();
        const auto start = bench_reference::Clock::now();
        if (recorder.lookAtFile()) {
            state.SkipWithError("a touch was taken for a write");
            break;
        }
        looked += bench_reference::secondsSince(start);
    }
    const double mb = static_cast<double>(info.st_size) / (1 << 20);
    state.counters["mb"] = mb;
    state.counters["ms_per_gb"] = looked / static_cast<double>(std::max<int64_t>(1, state.iterations())) * 1e3 * 1024 / mb;
}
BENCHMARK(BM_LookAfterATouch)->Arg(8'000'000)->Iterations(5)->Unit(benchmark::kMillisecond);

// A file picked, and 100 ms later another: the time the main thread spends
// in the second pick (the goal: well under a frame).
void BM_SecondPickStall(benchmark::State& state)
{
    CaptureOpener* opener = CaptureOpener::getInstance();
    for (auto _ : state) {
        startOpening(state, 100);
        opener->open(capture(state.range(0)), nullptr);
        state.PauseTiming();
        opener->stop();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SecondPickStall)->Arg(5'000'000)->Iterations(3)->Unit(benchmark::kMillisecond);

// Closing 300 ms into an open: the time the program's closing waits for it
// (the goal: a small part of the half second closing may take).
void BM_CloseDuringOpen(benchmark::State& state)
{
    for (auto _ : state) {
        startOpening(state, 300);
        CaptureOpener::getInstance()->stop();
    }
}
BENCHMARK(BM_CloseDuringOpen)->Arg(8'000'000)->Iterations(3)->Unit(benchmark::kMillisecond);

// Live after a replay of the benchmark's size (the larger one, with the
// history's first event, the most events a replay takes): the time the
// main thread spends letting the replayed file go, its recorder handed to
// the closer (second argument 1), and for scale the store closed on the
// main thread, the index freed there (0). The goal: well under a frame.
void BM_LiveAfterAReplay(benchmark::State& state)
{
    const std::string& path = capture(state.range(0));
    const bool beside = state.range(1) != 0;
    HistoryStore store;
    for (auto _ : state) {
        state.PauseTiming();
        auto recorder = std::make_unique<HistoryRecorder>();
        if (!recorder->open(path) || !store.adopt(std::move(recorder), path)) {
            state.SkipWithError("the capture did not open");
            break;
        }
        state.ResumeTiming();
        if (beside)
            CaptureCloser::getInstance()->close(store.closeAndTake());
        else
            store.close();
        state.PauseTiming();
        CaptureCloser::getInstance()->wait();
        state.ResumeTiming();
    }
    CaptureCloser::getInstance()->stop();
}
BENCHMARK(BM_LiveAfterAReplay)
    ->Args({8'000'000, 0})
    ->Args({8'000'000, 1})
    ->Args({int64_t(EventTimeIndex::kMaximumEvents) - 1, 0})
    ->Args({int64_t(EventTimeIndex::kMaximumEvents) - 1, 1})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
