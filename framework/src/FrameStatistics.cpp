/*
 * Collects per-frame and per-turn durations in seconds. It renders them, with wall and CPU time
 * since start, as a plain-text summary of name-value lines. start clears the samples and records
 * both clocks. setElapsed may override the measured times; otherwise summary measures up to the
 * moment it is called. write puts that summary into a file, replacing its contents.
 */
#include "cocos2d/FrameStatistics.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <numeric>

namespace cocos2d {

namespace {

double clockSeconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Mean, p50, p99 and max in milliseconds under the given name.
void describe(std::string& out, const char* name, std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    auto at = [&samples](double q) {
        if (samples.empty())
            return 0.0;
        // Nearest rank by rounding. With 5 samples, p50 is index round(0.5*4) = 2 and p99 is index
        // round(3.96) = 4; the min keeps the index in range.
        const auto index = static_cast<std::size_t>(q * static_cast<double>(samples.size() - 1) + 0.5);
        return samples[std::min(index, samples.size() - 1)] * 1e3;
    };
    const double mean =
        samples.empty() ? 0.0 : std::accumulate(samples.begin(), samples.end(), 0.0) / samples.size() * 1e3;
    char line[256];
    std::snprintf(line, sizeof line, "%s_ms_mean %.3f\n%s_ms_p50 %.3f\n%s_ms_p99 %.3f\n%s_ms_max %.3f\n", name, mean,
                  name, at(0.5), name, at(0.99), name, samples.empty() ? 0.0 : samples.back() * 1e3);
    out += line;
}

} // namespace

std::string FrameStatistics::requestedPath()
{
    const char* path = std::getenv("TREVALO_FRAME_STATS");
    return path ? path : "";
}

void FrameStatistics::start()
{
    _frames.clear();
    _drawn.clear();
    _turns.clear();
    _wallStart = clockSeconds(CLOCK_MONOTONIC);
    _cpuStart = clockSeconds(CLOCK_PROCESS_CPUTIME_ID);
    // A negative value marks the elapsed times as unset, so summary falls back to the clocks.
    _wallSeconds = _cpuSeconds = -1.0;
}

void FrameStatistics::addFrame(double seconds, bool drawn)
{
    _frames.push_back(seconds);
    if (drawn)
        _drawn.push_back(seconds);
}

void FrameStatistics::addTurn(double seconds)
{
    _turns.push_back(seconds);
}

void FrameStatistics::setElapsed(double wallSeconds, double cpuSeconds)
{
    _wallSeconds = wallSeconds;
    _cpuSeconds = cpuSeconds;
}

std::string FrameStatistics::summary() const
{
    const double wall = _wallSeconds >= 0.0 ? _wallSeconds : clockSeconds(CLOCK_MONOTONIC) - _wallStart;
    const double cpu = _cpuSeconds >= 0.0 ? _cpuSeconds : clockSeconds(CLOCK_PROCESS_CPUTIME_ID) - _cpuStart;
    char head[256];
    std::snprintf(head, sizeof head, "frames %zu\ndrawn %zu\nwall_s %.3f\ncpu_s %.3f\ncpu_percent %.1f\n",
                  _frames.size(), _drawn.size(), wall, cpu, wall > 0.0 ? cpu / wall * 100.0 : 0.0);
    std::string out = head;
    describe(out, "frame", _frames);
    describe(out, "drawn", _drawn);
    // After the fields that stood before them, which readers parse as they
    // are. A turn steps one frame, so the frame count is the turns' too.
    describe(out, "turn", _turns);
    return out;
}

bool FrameStatistics::write(const std::string& path) const
{
    std::ofstream file(path, std::ios::trunc);
    file << summary();
    // The result is the stream's state after the flush, so a file that could not be opened or
    // written gives false.
    return static_cast<bool>(file.flush());
}

} // namespace cocos2d
