// The main scene's data step: one steady-state step (10 new sweeps and an
// access-point list, with the density grid, the statistics and the
// utilization over 20 selected networks), a full re-read of a 3-hour
// window recorded at the 6E model's 6 GHz rate (one 768-bin sweep every
// 0.75 s), and the load of a dense replayed range (1.5 million sweeps 25 us
// apart) with what a frame and a close wait for meanwhile. The step runs
// every 100 ms and must stay far inside that.
//
// Recordings are made through the live store with a simulated clock.
#include "AccessPoint.h"
#include "AllStateLocks.h"
#include "AppState.h"
#include "BandCode.h"
#include "BenchReference.h"
#include "BenchScratch.h"
#include "HistoryFeed.h"
#include "HistoryStore.h"
#include "RetryLock.h"
#include "SsidListEncoding.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int64_t kStart = 1'700'000'000'000;
constexpr int kNetworks = 20;

const std::string& scratch()
{
    static const BenchScratch folder("datastep-bench");
    return folder.path();
}

AppState& app()
{
    return *AppState::getInstance();
}

std::atomic<int64_t> now{kStart};

// A fresh live database with a 6E description, the given band on screen
// and a window of `spanMs`.
HistoryStore& freshLive(const std::string& name, int32_t band, int64_t spanMs)
{
    AppState& state = app();
    HardwareInfo& hw = state.hardwareInfo;
    hw = HardwareInfo();
    hw.product = 12;
    hw.support_2p4GHz = hw.support_5GHz = hw.support_6E = true;
    for (HardwareInfo::Calibration& calibration : hw.calibration)
        calibration = {0.5f, -120.0f};
    hw.sweepPointsPerSpan[HardwareInfo::Band2_4GHz] = 256;
    hw.sweepPointsPerSpan[HardwareInfo::Band5GHz] = 512;
    hw.sweepPointsPerSpan[HardwareInfo::Band6GHz] = 768;
    state.spectrum_settings.band = band;
    state.resetCaptureData(false);
    now = kStart;
    state.recordedStart = kStart;
    state.replayPosition = kStart;
    state.waterfallSpan = spanMs;

    HistoryStore::createAppStores();
    HistoryStore& live = *state.liveHistory;
    live.close();
    live.setClock([] { return now.load(); });
    if (!live.create(scratch() + "/" + name))
        std::abort();
    return live;
}

int binsOf(int32_t band)
{
    return band == 1 ? 512 : (band == 3 ? 768 : 256);
}

std::vector<float> sweep(int bins, int64_t index)
{
    std::vector<float> levels(static_cast<std::size_t>(bins));
    for (int i = 0; i < bins; ++i)
        levels[static_cast<std::size_t>(i)] = -100.0f + static_cast<float>((i * 7 + index * 13) % 60) * 0.5f;
    return levels;
}

// Twenty networks of the band on screen, all of them selected.
std::vector<std::unique_ptr<AccessPoint>> networks(int32_t band)
{
    static const uint16_t channels5[kNetworks] = {36,  40,  44,  48,  52,  56,  60,  64,  100, 104,
                                                  108, 112, 116, 120, 124, 128, 132, 136, 149, 153};
    std::vector<std::unique_ptr<AccessPoint>> list;
    for (int i = 0; i < kNetworks; ++i) {
        auto ap = std::make_unique<AccessPoint>();
        const uint8_t bssid[6] = {0x02, 0, 0, 0, uint8_t(band), uint8_t(i)};
        std::memcpy(ap->bssid, bssid, sizeof bssid);
        ap->ssidLength = 4;
        std::memcpy(ap->ssid, "site", 4);
        ap->rssi = -40.0f - static_cast<float>(i);
        if (band == 1) {
            ap->band = 1;
            ap->primaryChannel = channels5[i];
            ap->width = 20;
        } else if (band == 3) {
            // 80 MHz networks on the 6 GHz centres 7, 23, ...
            ap->band = 2;
            ap->width = 80;
            ap->centreSegment0 = 7 + 16 * (i % 14);
            ap->primaryChannel = static_cast<uint16_t>(ap->centreSegment0 - 6 + 4 * (i % 4));
        } else {
            ap->band = 0;
            ap->primaryChannel = static_cast<uint16_t>(1 + i % 11);
            ap->width = 20;
        }
        std::memcpy(app().selectedBssids[i], bssid, sizeof bssid);
        list.push_back(std::move(ap));
    }
    return list;
}

constexpr double kPeriodMs = 100.0;

// Ten sweeps of the band 10 ms apart into the live store, numbered on from
// `index`.
void recordSweeps(HistoryStore& live, int32_t band, int64_t& index)
{
    const int bins = binsOf(band);
    const uint8_t code = BandCode::fromSettings(band, 0);
    for (int i = 0; i < 10; ++i) {
        now += 10;
        const std::vector<float> levels = sweep(bins, index++);
        live.recordSpectrum(levels.data(), bins, code);
    }
}

// One benchmark iteration per step: `record` (untimed) records a step's
// events, then the data step is timed. The milliseconds of each step.
template <class Record>
std::vector<double> timedStepsMs(benchmark::State& state, HistoryFeed& feed, Record record)
{
    std::vector<double> stepMs;
    for (auto _ : state) {
        state.PauseTiming();
        record();
        state.ResumeTiming();
        const auto start = bench_reference::Clock::now();
        feed.update();
        stepMs.push_back(bench_reference::secondsSince(start) * 1e3);
    }
    return stepMs;
}

// One step every 100 ms, each applying ten new sweeps and an access-point
// list, after five minutes of history have filled the window.
void BM_SteadyStateStep(benchmark::State& state)
{
    const int32_t band = static_cast<int32_t>(state.range(0));
    HistoryStore& live = freshLive("steady-" + std::to_string(band) + ".db", band, 300000);
    HistoryFeed feed;
    int64_t index = 0;
    // Written before the step: the store's writer keeps up with an
    // accessory, whose pace a step's records are handed far faster than.
    auto recordStep = [&] {
        recordSweeps(live, band, index);
        live.recordSsidList(networks(band));
        live.awaitWrites();
        app().replayPosition = now.load();
    };
    for (int i = 0; i < 3000; ++i)
        recordStep();
    feed.update();

    const std::vector<double> steps = timedStepsMs(state, feed, recordStep);
    // The reference is the period the step runs at: the share of it that
    // one step takes (the goal is at most 1 %, 1 ms).
    const double stepMs = std::accumulate(steps.begin(), steps.end(), 0.0) /
                          static_cast<double>(std::max<std::size_t>(1, steps.size()));
    state.counters["step_ms"] = stepMs;
    state.counters["period_ms"] = kPeriodMs;
    state.counters["pct_of_period"] = stepMs / kPeriodMs * 100.0;
    state.counters["sweeps"] = static_cast<double>(app().currentSweepStore().recordCount());
    state.counters["networks"] = static_cast<double>(app().accessPoints.size());
    live.close();
}
BENCHMARK(BM_SteadyStateStep)->ArgName("band")->Arg(3)->Arg(1)->Unit(benchmark::kMillisecond);

// A list as long as a stored list can be: 65,535 networks of the band on
// screen, spread over its channels and widths, every one new, the first
// twenty selected. Each list replaces the networks of the one before (the
// list keeps AppState::kMaxNetworksPerBand per band, the newest first).
std::vector<std::unique_ptr<AccessPoint>> longList(int32_t band, int64_t serial)
{
    static const uint16_t channels5[] = {36,  40,  44,  48,  52,  56,  60,  64,  100, 104, 108, 112, 116,
                                         120, 124, 128, 132, 136, 140, 144, 149, 153, 157, 161, 165};
    static const int32_t widths[] = {20, 20, 40, 80};
    std::vector<std::unique_ptr<AccessPoint>> list;
    list.reserve(SsidListEncoding::kMaxEntries);
    for (std::size_t i = 0; i < SsidListEncoding::kMaxEntries; ++i) {
        auto ap = std::make_unique<AccessPoint>();
        const uint8_t bssid[6] = {0x02, uint8_t(serial >> 8), uint8_t(serial), uint8_t(band), uint8_t(i >> 8),
                                  uint8_t(i)};
        std::memcpy(ap->bssid, bssid, sizeof bssid);
        ap->ssidLength = 8;
        std::memcpy(ap->ssid, "crowded!", 8);
        ap->rssi = -30.0f - static_cast<float>(i % 61);
        ap->band = band;
        if (band == 1) {
            ap->primaryChannel = channels5[i % 25];
            ap->width = widths[i % 4];
            ap->secondaryPosition = ap->width == 40 ? 1 : 0;
        } else {
            ap->primaryChannel = static_cast<uint16_t>(1 + i % 13);
            ap->width = i % 3 == 0 && ap->primaryChannel <= 9 ? 40 : 20;
            ap->secondaryPosition = ap->width == 40 ? 1 : 0;
        }
        if (i < static_cast<std::size_t>(kNetworks))
            std::memcpy(app().selectedBssids[i], bssid, sizeof bssid);
        list.push_back(std::move(ap));
    }
    return list;
}

// One step that applies a 65,535-network list and ten sweeps: decoding,
// merging, the sweep statistics and the utilization pass.
void BM_StepWithALongestList(benchmark::State& state)
{
    const int32_t band = static_cast<int32_t>(state.range(0));
    HistoryStore& live = freshLive("longest-" + std::to_string(band) + ".db", band, 300000);
    HistoryFeed feed;
    int64_t index = 0;
    int64_t serial = 0;
    auto recordStep = [&] {
        recordSweeps(live, band, index);
        live.recordSsidList(longList(band, serial++));
        live.awaitWrites();
        app().replayPosition = now.load();
    };
    for (int i = 0; i < 20; ++i)
        recordStep();
    feed.update();

    const std::vector<double> stepMs = timedStepsMs(state, feed, recordStep);
    state.counters["step_ms"] =
        std::accumulate(stepMs.begin(), stepMs.end(), 0.0) / static_cast<double>(std::max<std::size_t>(1, stepMs.size()));
    state.counters["step_ms_p90"] = bench_reference::percentile(stepMs, 0.9);
    state.counters["period_ms"] = kPeriodMs;
    state.counters["networks"] = static_cast<double>(app().accessPoints.size());
    state.counters["graded"] = static_cast<double>(
        std::count_if(app().accessPoints.begin(), app().accessPoints.end(), [](const auto& ap) { return ap->graded; }));
    live.close();
}
BENCHMARK(BM_StepWithALongestList)->ArgName("band")->Arg(0)->Arg(1)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);

// A full re-read of a 3-hour window: 14,400 sweeps of 768 bins and an
// access-point list every 30 s.
void BM_FullReload3Hours6GHz(benchmark::State& state)
{
    constexpr int64_t kWindowMs = 3 * 3600 * 1000;
    HistoryStore& live = freshLive("reload.db", 3, kWindowMs);
    for (int64_t i = 0; i < kWindowMs / 750; ++i) {
        now = kStart + 1 + i * 750;
        const std::vector<float> levels = sweep(768, i);
        live.recordSpectrum(levels.data(), 768, BandCode::k6GHz);
        if (i % 40 == 0) {
            live.recordSsidList(networks(3));
            // Within the store's queue, handed far faster than it writes.
            live.awaitWrites();
        }
    }
    live.awaitWrites();
    app().replayPosition = kStart + kWindowMs;
    HistoryFeed feed;
    for (auto _ : state) {
        feed.requestReload();
        feed.update();
    }
    state.counters["sweeps"] = static_cast<double>(app().sweepStore6GHz.recordCount());
    live.close();
}
BENCHMARK(BM_FullReload3Hours6GHz)->Unit(benchmark::kMillisecond);

// --- a dense replayed range -------------------------------------------------

constexpr int64_t kDenseEvents = 1'500'000;
constexpr int64_t kDenseEventsPerMs = 40; // 25 us apart

// A capture file of kDenseEvents 2.4 GHz sweeps of 256 bins, 40 to a
// millisecond: one recorded through the store (with its settings and
// hardware rows), copied by SQL. Made once per process.
const std::string& denseCapture()
{
    static const std::string path = [] {
        const std::string file = scratch() + "/dense.db";
        HistoryStore& live = freshLive("dense-template.db", 0, 300000);
        live.close();
        HistoryStore writer;
        writer.setClock([] { return now.load(); });
        if (!writer.create(file))
            std::abort();
        const std::vector<float> levels = sweep(256, 0);
        writer.recordSpectrum(levels.data(), 256, BandCode::k2_4GHz);
        writer.awaitWrites();
        writer.close();
        sqlite3* db = nullptr;
        const std::string sql =
            "PRAGMA journal_mode=DELETE; CREATE TEMP TABLE one AS SELECT * FROM EVENTS WHERE event_type = 2;"
            "DELETE FROM EVENTS WHERE event_type = 2;"
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
            std::to_string(kDenseEvents - 1) +
            ") INSERT INTO EVENTS(timestamp, event_type, appstate_index, data) SELECT (SELECT timestamp FROM one) + i / " +
            std::to_string(kDenseEventsPerMs) + ", 2, (SELECT appstate_index FROM one), (SELECT data FROM one) FROM n;";
        if (sqlite3_open(file.c_str(), &db) != SQLITE_OK ||
            sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            std::abort();
        sqlite3_close(db);
        return file;
    }();
    return path;
}

// The dense capture replayed with the position at its end: a full re-read
// loads the whole range (the window of 300 s holds all of its 37.5 s).
HistoryStore& replayDense()
{
    AppState& state = app();
    HistoryStore::createAppStores();
    HistoryStore& replay = *state.replayHistory;
    replay.close();
    if (!replay.open(denseCapture()))
        std::abort();
    state.spectrum_settings.band = 0;
    state.resetCaptureData(false);
    state.recordedStart = replay.earliestEventTimestamp();
    state.recordedEnd = replay.latestEventTimestamp();
    state.replayPosition = replay.latestEventTimestamp();
    state.waterfallSpan = 300000;
    state.replayMode = true;
    return replay;
}

// One full re-read of the dense range on a thread of its own, as the
// application worker runs it, while this thread plays the frames: every
// 16 ms it takes the sweep mutex as a frame's drawing does. Returns the
// step's seconds; `waits` gets each frame's wait for the mutex (ms).
double denseReload(HistoryFeed& feed, std::vector<double>& waits)
{
    std::atomic<bool> done{false};
    const auto start = bench_reference::Clock::now();
    double stepSeconds = 0;
    std::thread worker([&] {
        feed.requestReload();
        feed.update();
        stepSeconds = bench_reference::secondsSince(start);
        done = true;
    });
    while (!done.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
        const auto asked = bench_reference::Clock::now();
        {
            RetryLock lock(app().sweepMutex);
            waits.push_back(bench_reference::secondsSince(asked) * 1e3);
        }
    }
    worker.join();
    return stepSeconds;
}

// A close that comes `after` into a full re-read of the dense range: the
// slot-0 save under the three state mutexes, then the worker's stop and
// join, as the program's close runs them. The close's wait (ms), and
// whether the step was still under way when the close came.
struct Close {
    double waitMs = 0;
    bool duringStep = false;
};
Close closeDuringDenseReload(HistoryFeed& feed, std::chrono::milliseconds after)
{
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        feed.requestReload();
        feed.update([&stop] { return stop.load(); });
        done = true;
    });
    std::this_thread::sleep_for(after);
    Close close;
    close.duringStep = !done.load();
    const auto closing = bench_reference::Clock::now();
    {
        AllStateLocks locks(app());
    }
    stop = true;
    worker.join();
    close.waitMs = bench_reference::secondsSince(closing) * 1e3;
    return close;
}

// The full re-read of 1.5 million sweeps 25 us apart: the step's seconds,
// the longest and the 99th-percentile wait of a frame for the sweep mutex
// meanwhile (the goal: at most 16 ms, one frame), and the longest wait of
// a close that comes at a tenth, three tenths, ... nine tenths of the
// step (the goal: at most 500 ms; closes_during_step says how many of the
// five came before the step's end).
void BM_DenseRangeReload(benchmark::State& state)
{
    replayDense();
    HistoryFeed feed;
    std::vector<double> waits;
    std::vector<double> stepSeconds;
    const uint64_t appendedBefore = app().sweepStore2_4GHz.appendedCount();
    for (auto _ : state)
        stepSeconds.push_back(denseReload(feed, waits));
    const std::size_t sweeps = app().sweepStore2_4GHz.recordCount();
    const uint64_t appended = (app().sweepStore2_4GHz.appendedCount() - appendedBefore) /
                              std::max<uint64_t>(1, static_cast<uint64_t>(state.iterations()));
    // The fastest step (the first reads the file cold) places the closes.
    const double fastest = stepSeconds.empty() ? 0.0 : *std::min_element(stepSeconds.begin(), stepSeconds.end());
    double closeWaitMs = 0;
    int closesDuringStep = 0;
    for (int tenths : {1, 3, 5, 7, 9}) {
        const auto after = std::chrono::milliseconds(static_cast<int64_t>(fastest * 100.0 * tenths));
        const Close close = closeDuringDenseReload(feed, after);
        closeWaitMs = std::max(closeWaitMs, close.waitMs);
        closesDuringStep += close.duringStep;
    }
    state.counters["step_s"] = bench_reference::percentile(stepSeconds, 0.5);
    state.counters["frame_wait_max_ms"] = waits.empty() ? 0.0 : *std::max_element(waits.begin(), waits.end());
    state.counters["frame_wait_p99_ms"] = bench_reference::percentile(waits, 0.99);
    state.counters["close_wait_max_ms"] = closeWaitMs;
    state.counters["closes_during_step"] = closesDuringStep;
    state.counters["sweeps_kept"] = static_cast<double>(sweeps);
    state.counters["sweeps_per_step"] = static_cast<double>(appended);
    app().replayMode = false;
    app().replayHistory->close();
}
BENCHMARK(BM_DenseRangeReload)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
