#pragma once
// Frame times and CPU use of a running program, for measuring it at rest:
// Application::run feeds it every frame when the environment variable
// TREVALO_FRAME_STATS names a file, and writes the summary there when the
// loop ends (the window closed, or SIGINT/SIGTERM asked it to).
//
// The summary is one "key value" pair a line: frames stepped and drawn,
// wall seconds, process CPU seconds and CPU percent of one core (every
// thread of the process), and the mean, p50, p99 and largest frame time in
// milliseconds, over all frames and over the drawn ones; then the turns of
// the main loop and the same four figures of their times. A frame's time is
// its mainLoop: scheduler tick and, when drawn, visit, render and swap. A
// turn's time runs from one start of a turn of the loop to the next: the
// frame, the event poll with every input handler it calls, and the sleep
// that paces the loop to the frame interval. That sleep only fills a turn
// up to the interval, so a turn longer than the interval is time the main
// thread spent working or waiting, wherever it was spent, and the longest
// turn is the longest the window stood still.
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
    // One whole turn of the main loop, from its start to the next one's.
    void addTurn(double seconds);
    // The summary of what was added since start().
    std::string summary() const;
    // Writes the summary to `path`; false when it cannot be written.
    bool write(const std::string& path) const;

    // Replaces the clocks' readings at stop (tests).
    void setElapsed(double wallSeconds, double cpuSeconds);

private:
    std::vector<double> _frames;
    std::vector<double> _drawn;
    std::vector<double> _turns;
    double _wallStart = 0.0;
    double _cpuStart = 0.0;
    double _wallSeconds = -1.0;
    double _cpuSeconds = -1.0;
};

} // namespace cocos2d
