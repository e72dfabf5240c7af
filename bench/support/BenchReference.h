#pragma once
// Timing helpers for the same-run references the benchmark programs print
// beside their own figures: a reference is measured in the same process,
// right before the figure, so both see the same machine load.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

namespace bench_reference {

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Mean seconds per call of `work` over `calls` calls.
template <typename Work>
double meanSeconds(int calls, Work work)
{
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < calls; ++i)
        work();
    return calls > 0 ? secondsSince(start) / calls : 0.0;
}

// The value at fraction q (0..1) of the sorted samples; 0 for none.
inline double percentile(std::vector<double> samples, double q)
{
    if (samples.empty())
        return 0.0;
    std::sort(samples.begin(), samples.end());
    const std::size_t index = static_cast<std::size_t>(q * static_cast<double>(samples.size() - 1) + 0.5);
    return samples[std::min(index, samples.size() - 1)];
}

} // namespace bench_reference
