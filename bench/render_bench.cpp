// Spectrum view rendering: one frame of the graticule, three traces, the
// density image and the axis labels at 768 bins (6 GHz) under the window
// the program uses (Xvfb with llvmpipe in CI), with and without the menu
// bar and its replay bar (trim guide on), and the cost of one density
// rebuild on its own; the split view over a 3-hour waterfall, the waterfall
// layer's creation and a full rebuild of its rows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include <epoxy/gl.h>

#include "AppState.h"
#include "BenchFrames.h"
#include "BenchWindow.h"
#include "ColorMapBuilders.h"
#include "BenchReference.h"
#include "DensityCodes.h"
#include "GridLayer.h"
#include "MenuBar.h"
#include "MenuController.h"
#include "OverlayLayer.h"
#include "CursorsLayer.h"
#include "RssiLayer.h"
#include "SSIDLayer.h"
#include "WaterfallLayer.h"
#include "WaterfallRing.h"
#include "cocos2d/Application.h"
#include "cocos2d/AutoreleasePool.h"
#include "cocos2d/Director.h"
#include "cocos2d/Scene.h"

using namespace cocos2d;

// The application state brings in the framework's application object,
// whose added operations the platform library defines; this direct call
// makes the linker take them from it. Never called.
std::string renderBenchPlatformOperations(Application& app)
{
    return app.Application::getOSVersion();
}

namespace {

constexpr int kBins = 768;
constexpr int kBand = HardwareInfo::Band6GHz;

std::vector<float> sweep(int s)
{
    std::vector<float> levels(kBins);
    for (int i = 0; i < kBins; ++i) {
        const float noise = -88.0f + 3.0f * std::sin(i * 1.7f + s * 2.3f);
        const float carrier = -40.0f - 20.0f * std::pow((i - 300.0f) / 40.0f, 2.0f);
        levels[i] = std::max(noise, carrier);
    }
    return levels;
}

// The data step's density grid from the newest 255 sweeps.
void buildGrid(SweepStore& store, int rows, const HardwareInfo::Range& range)
{
    DensityGrid& g = store.density;
    g.bins = kBins;
    g.rows = rows;
    g.counts.assign(static_cast<std::size_t>(rows) * kBins, 0);
    const std::size_t n = store.recordCount();
    for (std::size_t k = n > 255 ? n - 255 : 0; k < n; ++k)
        for (int j = 0; j < kBins; ++j) {
            int row = static_cast<int>((rows - 1) * (store.record(k).levels[j] - range.bottom) /
                                       (range.top - range.bottom));
            row = std::max(0, std::min(rows - 1, row));
            ++g.counts[static_cast<std::size_t>(row) * kBins + j];
        }
    // The data step builds the image with the grid, on its own thread.
    DensityCodes::build(g);
    g.rebuild = true;
}

bool openWindow()
{
    return bench_window::open("render bench", TREVALO_BENCH_RESOURCE_DIR);
}

// The window for a frame benchmark and the empty frames of its same-run
// reference; false (the benchmark skipped) without a display.
bool openWindowForFrames(benchmark::State& state, std::vector<double>* empty)
{
    if (!openWindow()) {
        state.SkipWithError("no display");
        return false;
    }
    *empty = bench_frames::emptyFrames(200);
    return true;
}

// Seconds of one frame, drawn to the end.
double timedFrame()
{
    const auto start = bench_reference::Clock::now();
    Director::getInstance()->mainLoop(1.0f / 60);
    glFinish();
    return bench_reference::secondsSince(start);
}

Scene* spectrumScene()
{
    AppState& app = *AppState::getInstance();
    app.spectrum_settings.band = 3;
    app.spectrum_settings.traceKinds[0] = 6; // heat map
    app.spectrum_settings.traceKinds[1] = 1; // raw
    app.spectrum_settings.traceKinds[2] = 4; // max hold
    app.visibleRangeBottom = -100.0f;
    app.visibleRangeTop = -10.0f;
    Scene* scene = Scene::create();
    GridLayer* grid = GridLayer::create();
    grid->setPosition(0, 75);
    grid->setContentSize(Size(960, 565));
    grid->setFixedDivisions(false);
    grid->setPrimaryOriginAndSpacing(2, 10 * 561 / 90.0f);
    grid->drawGrid();
    scene->addChild(grid);
    RssiLayer* traces = RssiLayer::create();
    traces->setBand2_4GHz(false);
    traces->setBand5GHz(false);
    traces->setBandSub1GHz(false);
    traces->setPosition(1, 76);
    traces->setContentSize(Size(958, 563));
    scene->addChild(traces);
    OverlayLayer* overlay = OverlayLayer::create();
    overlay->setBand6GHz(true);
    overlay->setPosition(1, 76);
    overlay->setContentSize(Size(958, 563));
    scene->addChild(overlay);
    return scene;
}

// The menu bar along the bottom with the replay bar slid in, the trim
// guide on and a 40-minute recording on its track.
void addMenuBars(Scene* scene)
{
    AppState& app = *AppState::getInstance();
    app.sizeClass = 3;
    const int64_t now = 1'700'000'000'000;
    app.recordedStart = now - 40 * 60'000;
    app.recordedEnd = now;
    app.replayPosition = now - 10 * 60'000;
    app.replayFrom = now - 30 * 60'000;
    app.replayTo = now - 20 * 60'000;
    app.replayTrimGuide = true;
    MenuController* controller = MenuController::getInstance();
    controller->setScene(scene);
    if (MenuBar* bar = controller->menuBar())
        bar->showReplayBar(false);
}


// One frame per iteration, each with a new sweep (traces recomputed and
// redrawn); with range(0) = 1 also a new density grid to upload (its image
// built beforehand, as the data step does); with range(1) = 1 the menu bar
// and replay bar drawn over it. Beside the figure: p50 and p99
// of the frames and of an empty frame (clear and swap) in the same run;
// the goal is a p99 of at most 8 ms with LP_NUM_THREADS=2.
void BM_SpectrumFrame(benchmark::State& state)
{
    std::vector<double> empty;
    if (!openWindowForFrames(state, &empty))
        return;
    AppState& app = *AppState::getInstance();
    const bool density = state.range(0) != 0;
    Scene* scene = spectrumScene();
    Director* director = Director::getInstance();
    MenuController::getInstance()->setScene(nullptr);
    if (state.range(1) != 0)
        addMenuBars(scene);
    director->runWithScene(scene);
    SweepStore& store = app.sweepStore(kBand);
    int s = 0;
    {
        std::lock_guard<std::mutex> lock(app.sweepMutex);
        for (; s < 255; ++s)
            store.append(sweep(s).data(), kBins, s);
        buildGrid(store, app.hardwareInfo.densityLevels[kBand], app.hardwareInfo.displayRange[kBand]);
    }
    for (int i = 0; i < 3; ++i)
        director->mainLoop(1.0f / 60);
    std::vector<double> frames;
    for (auto _ : state) {
        state.PauseTiming();
        {
            std::lock_guard<std::mutex> lock(app.sweepMutex);
            store.append(sweep(s).data(), kBins, s);
            ++s;
            if (density)
                buildGrid(store, app.hardwareInfo.densityLevels[kBand], app.hardwareInfo.displayRange[kBand]);
        }
        state.ResumeTiming();
        frames.push_back(timedFrame());
    }
    bench_frames::reportFrames(state, frames, empty);
}
BENCHMARK(BM_SpectrumFrame)
    ->ArgNames({"density", "bars"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The CPU part of one density image, now done by the data step on the
// application worker: the codes of a 768 × 256 grid (running sums and own
// counts), which the main thread then only uploads.
void BM_DensityRebuild(benchmark::State& state)
{
    SweepStore store(kBins);
    for (int s = 0; s < 255; ++s)
        store.append(sweep(s).data(), kBins, s);
    const HardwareInfo::Range range = {-90.0f, -10.0f};
    buildGrid(store, 256, range);
    for (auto _ : state) {
        DensityCodes::build(store.density);
        benchmark::DoNotOptimize(store.density.image.data());
    }
}
BENCHMARK(BM_DensityRebuild)->Unit(benchmark::kMicrosecond);


// --- waterfall ---------------------------------------------------------------
// The split view at 6 GHz (768 bins) over a 3-hour store (108,000 sweeps,
// one every 100 ms): spectrum traces in the upper pane, the waterfall in the
// lower, the cursors layer over each. Each frame advances the replay
// position by 1/60 s; every sixth frame brings a new sweep. Run with
// LP_NUM_THREADS=2 for the figures of a two-core machine.

constexpr int64_t kWaterfallStart = 1'700'000'000'000;
constexpr int64_t kThreeHours = 10'800'000;
constexpr int kThreeHourSweeps = 108'000;

// The 6 GHz store holding three hours of sweeps up to kWaterfallStart + 3 h
// (filled once per process).
SweepStore& threeHourStore()
{
    AppState& app = *AppState::getInstance();
    SweepStore& store = app.sweepStore(kBand);
    std::lock_guard<std::mutex> lock(app.sweepMutex);
    if (store.recordCount() < static_cast<std::size_t>(kThreeHourSweeps)) {
        store.reset();
        for (int s = 0; s < kThreeHourSweeps; ++s)
            store.append(sweep(s).data(), kBins, kWaterfallStart + 100 * static_cast<int64_t>(s));
    }
    return store;
}

void setUpThreeHourWaterfall(bool cursors)
{
    AppState& app = *AppState::getInstance();
    app.spectrum_settings.band = 3;
    app.spectrum_settings.traceKinds[0] = 1; // raw
    app.spectrum_settings.traceKinds[1] = 4; // max hold
    app.spectrum_settings.traceKinds[2] = 0;
    app.visibleRangeBottom = -100.0f;
    app.visibleRangeTop = -10.0f;
    app.waterfallSpan = kThreeHours;
    app.recordedStart = kWaterfallStart;
    app.replayPosition = kWaterfallStart + kThreeHours;
    app.hardwareInfo.loggedBins[kBand] = kBins - 1;
    app.cursors.on = cursors;
    threeHourStore();
}

// The split view's layers, as the scene lays them out at 960 x 640.
Scene* splitScene(WaterfallLayer*& waterfall)
{
    Scene* scene = Scene::create();
    const Rect upper(1, 358.5f, 958, 280.5f), lower(1, 76, 958, 280.5f);
    for (const Rect& pane : {upper, lower}) {
        GridLayer* grid = GridLayer::create();
        grid->setPosition(pane.origin - Vec2(1, 1));
        grid->setContentSize(Size(pane.size.width + 2, pane.size.height + 2));
        grid->setFixedDivisions(false);
        grid->drawGrid();
        scene->addChild(grid);
    }
    waterfall = WaterfallLayer::create();
    waterfall->setBand2_4GHz(false);
    waterfall->setBand5GHz(false);
    waterfall->setBandSub1GHz(false);
    waterfall->setPosition(lower.origin);
    waterfall->setContentSize(lower.size);
    scene->addChild(waterfall);
    RssiLayer* traces = RssiLayer::create();
    traces->setBand2_4GHz(false);
    traces->setBand5GHz(false);
    traces->setBandSub1GHz(false);
    traces->setPosition(upper.origin);
    traces->setContentSize(upper.size);
    scene->addChild(traces);
    for (bool waterfallPane : {false, true}) {
        CursorsLayer* cursors = CursorsLayer::create();
        cursors->setWaterfallPane(waterfallPane);
        const Rect& pane = waterfallPane ? lower : upper;
        cursors->setPosition(pane.origin);
        cursors->setContentSize(pane.size);
        scene->addChild(cursors);
    }
    return scene;
}

// One frame per iteration; range(0) = 1 with the cursors on (peak search
// and markers). A frame is drawn only when something on screen changed:
// mostly those that bring a sweep, one in six. The time per iteration is
// of all frames, most of them not drawn; the counters tell the two apart:
// how many frames were drawn, p50 and p99 of the drawn ones and of the
// others, and the waterfall layer's memory.
void BM_SplitViewThreeHourWaterfall(benchmark::State& state)
{
    if (!openWindow()) {
        state.SkipWithError("no display");
        return;
    }
    AppState& app = *AppState::getInstance();
    setUpThreeHourWaterfall(state.range(0) != 0);
    WaterfallLayer* waterfall = nullptr;
    Scene* scene = splitScene(waterfall);
    Director* director = Director::getInstance();
    director->runWithScene(scene);
    for (int i = 0; i < 3; ++i)
        director->mainLoop(1.0f / 60);
    glFinish();
    SweepStore& store = app.sweepStore(kBand);
    double position = static_cast<double>(app.replayPosition.load());
    int frame = 0;
    int s = kThreeHourSweeps;
    std::vector<double> drawn;
    std::vector<double> notDrawn;
    for (auto _ : state) {
        state.PauseTiming();
        position += 1000.0 / 60.0;
        app.replayPosition = static_cast<int64_t>(position);
        if (frame++ % 6 == 0) {
            std::lock_guard<std::mutex> lock(app.sweepMutex);
            store.append(sweep(s++).data(), kBins, static_cast<int64_t>(position));
        }
        const unsigned drawnBefore = director->getDrawnFrames();
        state.ResumeTiming();
        const auto begin = bench_reference::Clock::now();
        director->mainLoop(1.0f / 60);
        glFinish();
        const double seconds = bench_reference::secondsSince(begin);
        (director->getDrawnFrames() != drawnBefore ? drawn : notDrawn).push_back(seconds);
    }
    state.counters["drawn_frames"] = static_cast<double>(drawn.size());
    state.counters["drawn_p50_ms"] = bench_reference::percentile(drawn, 0.5) * 1e3;
    state.counters["drawn_p99_ms"] = bench_reference::percentile(drawn, 0.99) * 1e3;
    state.counters["not_drawn_p50_ms"] = bench_reference::percentile(notDrawn, 0.5) * 1e3;
    state.counters["not_drawn_p99_ms"] = bench_reference::percentile(notDrawn, 0.99) * 1e3;
    state.counters["waterfall_MiB"] = static_cast<double>(waterfall->memoryBytes()) / (1024.0 * 1024.0);
    state.counters["rebuilds"] = waterfall->rebuildCount();
}
BENCHMARK(BM_SplitViewThreeHourWaterfall)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1200)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The access-point curves over the 2.4 GHz spectrum with as many networks
// as the list keeps on a band (range(0) = AppState::kMaxNetworksPerBand)
// or twenty, each named; the levels glide, so every frame redraws them.
void BM_AccessPointCurvesFrame(benchmark::State& state)
{
    std::vector<double> empty;
    if (!openWindowForFrames(state, &empty))
        return;
    AppState& app = *AppState::getInstance();
    app.visibleRangeBottom = -100.0f;
    app.visibleRangeTop = -10.0f;
    {
        std::lock_guard<std::mutex> lock(app.accessPointMutex);
        app.accessPoints.clear();
        for (int i = 0; i < static_cast<int>(state.range(0)); ++i) {
            auto ap = std::make_unique<AccessPoint>();
            ap->bssid[4] = static_cast<uint8_t>(i >> 8);
            ap->bssid[5] = static_cast<uint8_t>(i);
            ap->ssidLength = 6;
            std::memcpy(ap->ssid, "office", 6);
            ap->band = 0;
            ap->primaryChannel = static_cast<uint16_t>(1 + i % 13);
            ap->width = 20;
            ap->rssi = -30.0f - static_cast<float>(i % 61);
            ap->levelFrom = -100.0f;
            ap->levelTo = ap->rssi;
            ap->colour[0] = ap->colour[3] = 255;
            app.accessPoints.push_back(std::move(ap));
        }
    }
    Scene* scene = Scene::create();
    SSIDLayer* curves = SSIDLayer::create();
    curves->setShows5GHz(false);
    curves->setPosition(1, 76);
    curves->setContentSize(Size(958, 563));
    scene->addChild(curves);
    Director* director = Director::getInstance();
    director->runWithScene(scene);
    for (int i = 0; i < 3; ++i)
        director->mainLoop(1.0f / 60);
    std::vector<double> frames;
    for (auto _ : state) {
        state.PauseTiming();
        {
            // A new scan: every level glides to a new value.
            std::lock_guard<std::mutex> lock(app.accessPointMutex);
            for (auto& ap : app.accessPoints) {
                ap->levelFrom = ap->levelShown;
                ap->levelTo = ap->levelTo > -60.0f ? -80.0f : -40.0f;
            }
        }
        state.ResumeTiming();
        frames.push_back(timedFrame());
    }
    bench_frames::reportFrames(state, frames, empty);
    std::lock_guard<std::mutex> lock(app.accessPointMutex);
    app.accessPoints.clear();
}
BENCHMARK(BM_AccessPointCurvesFrame)
    ->ArgName("networks")
    ->Arg(20)
    ->Arg(static_cast<int64_t>(AppState::kMaxNetworksPerBand))
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Making the waterfall layer and placing it in its pane (its textures come
// with the first frame).
void BM_WaterfallLayerCreate(benchmark::State& state)
{
    for (auto _ : state) {
        WaterfallLayer* layer = WaterfallLayer::create();
        layer->setContentSize(Size(958, 280.5f));
        benchmark::DoNotOptimize(layer);
        state.PauseTiming();
        AutoreleasePool::getCurrent()->clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WaterfallLayerCreate)->Unit(benchmark::kMicrosecond);

// A full rebuild of the 3-hour window from the store, as after a reset or a
// new row interval: the rows of the lower pane (CPU; the upload follows).
void BM_WaterfallRebuildThreeHours(benchmark::State& state)
{
    setUpThreeHourWaterfall(false);
    const SweepStore& store = threeHourStore();
    WaterfallRing::Layout layout;
    layout.duration = kThreeHours;
    layout.rowInterval = WaterfallRing::rowInterval(kThreeHours, 280.5);
    layout.bins = kBins;
    layout.lastBin = kBins - 1;
    layout.sweepPeriod = 0.1f;
    WaterfallRing ring;
    for (auto _ : state) {
        ring.rebuild(store, layout, kWaterfallStart, kWaterfallStart + kThreeHours, kWaterfallStart);
        benchmark::DoNotOptimize(ring.rowLevels(ring.newestRow()));
    }
    state.counters["rows"] = ring.rowCount();
}
BENCHMARK(BM_WaterfallRebuildThreeHours)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
