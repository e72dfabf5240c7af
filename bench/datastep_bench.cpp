// The main scene's data step: one steady-state step (10 new sweeps and an
// access-point list, with the density grid, the statistics and the
// utilization over 20 selected networks), and a full re-read of a 3-hour
// window recorded at the 6E model's 6 GHz rate (one 768-bin sweep every
// 0.75 s). The step runs every 100 ms and must stay far inside that.
//
// Recordings are made through the live store with a simulated clock.
#include "AccessPoint.h"
#include "AppState.h"
#include "BandCode.h"
#include "BenchReference.h"
#include "BenchScratch.h"
#include "HistoryFeed.h"
#include "HistoryStore.h"
#include "SsidListEncoding.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>
#include <string>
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
    auto recordStep = [&] {
        recordSweeps(live, band, index);
        live.recordSsidList(networks(band));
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
        if (i % 40 == 0)
            live.recordSsidList(networks(3));
    }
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

} // namespace

BENCHMARK_MAIN();
