// Spectrum view rendering: one frame of the graticule, three traces, the
// density image and the axis labels at 768 bins (6 GHz) under the window
// the program uses (Xvfb with llvmpipe in CI), with and without the menu
// bar and its replay bar (trim guide on), and the cost of one density
// rebuild on its own.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <mutex>
#include <vector>

#include <epoxy/gl.h>

#include "AppState.h"
#include "ColorMapBuilders.h"
#include "BenchReference.h"
#include "DensityCodes.h"
#include "GridLayer.h"
#include "MenuBar.h"
#include "MenuController.h"
#include "OverlayLayer.h"
#include "RssiLayer.h"
#include "cocos2d/Application.h"
#include "cocos2d/Director.h"
#include "cocos2d/FileUtils.h"
#include "cocos2d/GLViewImpl.h"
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
    Director* director = Director::getInstance();
    if (director->getOpenGLView())
        return true;
    GLViewImpl* view = GLViewImpl::createWithRect("render bench", Rect(0, 0, 960, 640));
    if (!view)
        return false;
    director->setOpenGLView(view);
    view->setDesignResolutionSize(960, 640, ResolutionPolicy::NO_BORDER);
    FileUtils* files = FileUtils::getInstance();
    if (!std::getenv("TREVALO_RESOURCE_ROOT"))
        files->setDefaultResourceRootPath(TREVALO_BENCH_RESOURCE_DIR);
    files->setSearchPaths({"res", ""});
    return true;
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


// Per-frame wall times of `frames` drawn frames of an empty scene: clear
// and swap, the floor any frame of this window pays.
std::vector<double> emptyFrames(int frames)
{
    Director* director = Director::getInstance();
    director->runWithScene(Scene::create());
    std::vector<double> times;
    for (int i = 0; i < frames + 5; ++i) {
        director->setNeedsRedraw();
        const auto start = bench_reference::Clock::now();
        director->mainLoop(1.0f / 60);
        glFinish();
        if (i >= 5)
            times.push_back(bench_reference::secondsSince(start));
    }
    return times;
}

void reportFrames(benchmark::State& state, const std::vector<double>& frames, const std::vector<double>& empty)
{
    state.counters["p50_ms"] = bench_reference::percentile(frames, 0.5) * 1e3;
    state.counters["p99_ms"] = bench_reference::percentile(frames, 0.99) * 1e3;
    state.counters["empty_p50_ms"] = bench_reference::percentile(empty, 0.5) * 1e3;
    state.counters["empty_p99_ms"] = bench_reference::percentile(empty, 0.99) * 1e3;
}

// One frame per iteration, each with a new sweep (traces recomputed and
// redrawn); with range(0) = 1 also a new density grid to upload (its image
// built beforehand, as the data step does); with range(1) = 1 the menu bar
// and replay bar drawn over it. Beside the figure: p50 and p99
// of the frames and of an empty frame (clear and swap) in the same run;
// the goal is a p99 of at most 8 ms with LP_NUM_THREADS=2.
void BM_SpectrumFrame(benchmark::State& state)
{
    if (!openWindow()) {
        state.SkipWithError("no display");
        return;
    }
    const std::vector<double> empty = emptyFrames(200);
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
        const auto start = bench_reference::Clock::now();
        director->mainLoop(1.0f / 60);
        glFinish();
        frames.push_back(bench_reference::secondsSince(start));
    }
    reportFrames(state, frames, empty);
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

} // namespace

BENCHMARK_MAIN();
