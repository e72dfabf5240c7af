#pragma once
// Frame times of the drawing benchmarks and their same-run reference: an
// empty scene's frames (clear and swap), the floor any frame of the window
// pays under the machine's load at the time.
#include <vector>

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include "BenchReference.h"
#include "cocos2d/Director.h"
#include "cocos2d/Scene.h"

namespace bench_frames {

// Per-frame wall times of `frames` drawn frames of an empty scene.
inline std::vector<double> emptyFrames(int frames)
{
    cocos2d::Director* director = cocos2d::Director::getInstance();
    director->runWithScene(cocos2d::Scene::create());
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

// p50 and p99 of the frames and of the empty frames, in milliseconds.
inline void reportFrames(benchmark::State& state, const std::vector<double>& frames, const std::vector<double>& empty)
{
    state.counters["p50_ms"] = bench_reference::percentile(frames, 0.5) * 1e3;
    state.counters["p99_ms"] = bench_reference::percentile(frames, 0.99) * 1e3;
    state.counters["empty_p50_ms"] = bench_reference::percentile(empty, 0.5) * 1e3;
    state.counters["empty_p99_ms"] = bench_reference::percentile(empty, 0.99) * 1e3;
}

} // namespace bench_frames
