#pragma once
// Frame times and CPU use of a running program, for measuring it at rest:
// Application::run feeds it every frame when the environment variable
// TREVALO_FRAME_STATS names a file, and writes the summary there when the
// loop ends (the window closed, or SIGINT/SIGTERM asked it to).
//
// The summary is one "key value" pair a line: frames stepped and drawn,
// wall seconds, process CPU seconds and CPU percent of one core (every
// thread of the process), and the mean, p50, p99 and largest frame time in
// milliseconds, over all frames and over the drawn ones. A frame's time is
// its mainLoop: scheduler tick and, when drawn, visit, render and swap.
#include <string>
#include <vector>

namespace cocos2d {

class FrameStatistics {
public:
    // The file TREVALO_FRAME_STATS names, or empty.
    static std::string requestedPath();

    // Starts the wall and CPU clocks.
    void start();
    void addFrame(double seconds, bool drawn);
    // The summary of what was added since start().
    std::string summary() const;
    // Writes the summary to `path`; false when it cannot be written.
    bool write(const std::string& path) const;

    // Replaces the clocks' readings at stop (tests).
    void setElapsed(double wallSeconds, double cpuSeconds);

private:
    std::vector<double> _frames;
    std::vector<double> _drawn;
    double _wallStart = 0.0;
    double _cpuStart = 0.0;
    double _wallSeconds = -1.0;
    double _cpuSeconds = -1.0;
};

} // namespace cocos2d
