// The frame-time summary the program writes on exit when asked: counts,
// CPU share of one core and the percentiles of all and of drawn frames and
// of the main loop's whole turns.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "cocos2d/FrameStatistics.h"
#include "TestScratch.h"

using cocos2d::FrameStatistics;

namespace {

TEST(FrameStatistics, SummaryOfFramesAndCpu)
{
    FrameStatistics statistics;
    statistics.start();
    for (int i = 1; i <= 100; ++i) {
        statistics.addFrame(i * 0.001, i % 10 == 0); // 1..100 ms, every tenth drawn
        statistics.addTurn(i * 0.002);               // 2..200 ms
    }
    statistics.setElapsed(10.0, 1.5);
    const std::string text = statistics.summary();
    for (const char* line : {"frames 100\n", "drawn 10\n", "wall_s 10.000\n", "cpu_s 1.500\n", "cpu_percent 15.0\n",
                             "frame_ms_mean 50.500\n", "frame_ms_p50 51.000\n", "frame_ms_p99 99.000\n",
                             "frame_ms_max 100.000\n", "drawn_ms_p50 60.000\n", "drawn_ms_max 100.000\n",
                             "turn_ms_mean 101.000\n", "turn_ms_p50 102.000\n", "turn_ms_p99 198.000\n",
                             "turn_ms_max 200.000\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;

    const std::string path = testsupport::scratchPath("frames.txt");
    ASSERT_TRUE(statistics.write(path));
    std::ifstream file(path);
    std::stringstream written;
    written << file.rdbuf();
    EXPECT_EQ(written.str(), text);
    EXPECT_FALSE(statistics.write(testsupport::scratchPath("missing/frames.txt")));
}

} // namespace
