// Power view rendering under the window the program uses (Xvfb with
// llvmpipe on two threads, LP_NUM_THREADS=2 unless set otherwise): frames of
// 200 captures of 400 samples fading at 20 s persistence plus a reference,
// without and with a new capture each frame, and the spline and processing
// of one capture on its own. Counters: vertex uploads, render commands made
// and captures written into the fade image per frame; p50 and p99 of the
// frame times beside those of an empty frame in the same run (the floor
// under the load of the moment). Goals: no upload without new samples, one
// per new capture, a p99 under 8 ms with LP_NUM_THREADS=2.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <vector>

#include <epoxy/gl.h>

#include "AppState.h"
#include "BenchFrames.h"
#include "BenchReference.h"
#include "BenchWindow.h"
#include "PowerLayer.h"
#include "PowerVertexBuilder.h"
#include "cocos2d/Application.h"
#include "cocos2d/CustomCommand.h"
#include "cocos2d/Director.h"
#include "cocos2d/Scene.h"

using namespace cocos2d;

// The application state brings in the framework's application object,
// whose added operations the platform library defines; this direct call
// makes the linker take them from it. Never called.
std::string powerBenchPlatformOperations(Application& app)
{
    return app.Application::getOSVersion();
}

namespace {

constexpr int kCaptures = 200;
constexpr int kSamples = 400;
constexpr float kPaneWidth = 958.0f;

std::vector<float> capture(int c)
{
    std::vector<float> samples(kSamples);
    for (int i = 0; i < kSamples; ++i) {
        // A pulse train with noise: steps the smoothing straightens.
        const bool on = ((i + 7 * c) / 40) % 2 == 0;
        samples[i] = (on ? -15.0f : -55.0f) + 1.5f * std::sin(0.9f * i + 0.37f * c);
    }
    return samples;
}

bool openWindow()
{
    // llvmpipe on two threads, as on a small CI machine.
    setenv("LP_NUM_THREADS", "2", 0);
    return bench_window::open("power bench", TREVALO_BENCH_RESOURCE_DIR);
}

void addCapture(AppState& app, int c)
{
    std::lock_guard<std::mutex> lock(app.powerMutex);
    app.powerHistory.history.push_back(capture(c));
    app.powerHistory.needsProcessing = true;
}

// The power pane with 200 fading captures and a reference, drawn once.
PowerLayer* powerScene(AppState& app)
{
    {
        std::lock_guard<std::mutex> sweep(app.sweepMutex);
        std::lock_guard<std::mutex> power(app.powerMutex);
        app.resetSettings();
        HardwareInfo hardware;
        hardware.timeScales = {0.0001f, 0.001f, 0.01f, 0.02f};
        hardware.fastTimeScaleCount = 1;
        hardware.powerRange = {-70.0f, -5.0f};
        app.hardwareInfo = hardware;
        app.powerHistory.clearLists();
        app.power_setting.timeScaleIndex = 2;
        app.power_setting.persistenceSeconds = 20.0f;
        app.reference_channel.visible = true;
        app.referenceHistory.reset();
        PowerVertexBuilder::buildCapture(capture(999), kPaneWidth, app.referenceHistory.processedHistory.emplace_back());
        app.referenceHistory.alpha = {1.0f};
        app.referenceHistory.timeScaleIndex = 2;
        app.referenceHistory.isValid = true;
    }
    Scene* scene = Scene::create();
    PowerLayer* layer = PowerLayer::create();
    layer->setPosition(1, 76);
    layer->setContentSize(Size(kPaneWidth, 563));
    scene->addChild(layer);
    Director::getInstance()->runWithScene(scene);
    for (int c = 0; c < kCaptures; ++c)
        addCapture(app, c);
    for (int i = 0; i < 3; ++i)
        Director::getInstance()->mainLoop(1.0f / 60);
    return layer;
}

// One frame per iteration; with range(0) = 1 each frame brings a new
// capture (and the oldest is dropped, so 200 stay).
void BM_PowerFrame(benchmark::State& state)
{
    if (!openWindow()) {
        state.SkipWithError("no display");
        return;
    }
    const std::vector<double> empty = bench_frames::emptyFrames(200);
    AppState& app = *AppState::getInstance();
    const bool newCaptures = state.range(0) != 0;
    PowerLayer* layer = powerScene(app);
    Director* director = Director::getInstance();
    const unsigned long long uploadsBefore = CustomCommand::getTotalUploadCount();
    const std::size_t commandsBefore = layer->commandCount();
    const unsigned long long writesBefore = layer->fadeImage().writeCount();
    std::vector<double> frames;
    int c = kCaptures;
    for (auto _ : state) {
        if (newCaptures) {
            state.PauseTiming();
            addCapture(app, c++);
            {
                std::lock_guard<std::mutex> lock(app.powerMutex);
                app.powerHistory.dropOldestCaptures(1);
            }
            state.ResumeTiming();
        }
        const auto start = bench_reference::Clock::now();
        director->mainLoop(1.0f / 60);
        glFinish();
        frames.push_back(bench_reference::secondsSince(start));
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["uploads_per_frame"] = static_cast<double>(CustomCommand::getTotalUploadCount() - uploadsBefore) / n;
    state.counters["commands_made_per_frame"] = static_cast<double>(layer->commandCount() - commandsBefore) / n;
    state.counters["image_writes_per_frame"] = static_cast<double>(layer->fadeImage().writeCount() - writesBefore) / n;
    state.counters["traces_per_frame"] = static_cast<double>(layer->queuedTraces().size());
    bench_frames::reportFrames(state, frames, empty);
}
BENCHMARK(BM_PowerFrame)->Arg(0)->Arg(1)->Iterations(600)->Unit(benchmark::kMillisecond)->UseRealTime();

// The spline and vertex list of one 400-sample capture across the pane.
void BM_ProcessCapture(benchmark::State& state)
{
    const std::vector<float> samples = capture(3);
    std::vector<float> vertices;
    for (auto _ : state) {
        PowerVertexBuilder::buildCapture(samples, kPaneWidth, vertices);
        benchmark::DoNotOptimize(vertices.data());
    }
}
BENCHMARK(BM_ProcessCapture)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
