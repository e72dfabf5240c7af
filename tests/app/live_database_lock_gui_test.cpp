// The real program recording its demo while another program holds the
// live database's write lock (an SQLite browser with a change pending, a
// script): no frame waits for the lock, every sweep taken meanwhile is in
// the database once it is let go, standard error says when the recording
// waits and when it has caught up, and a close while the lock is held ends
// the program cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CoreTestSupport.h"
#include "DataFolders.h"
#include "TestScratch.h"
#include "WallClock.h"

// After the headers that Xlib's macros would break.
#include "ProgramDatabase.h"
#include "ProgramWindow.h"

namespace {

using programtest::Clock;

constexpr auto kStartBudget = std::chrono::seconds(30);
// How long the demo may take to record its first sweeps.
constexpr auto kDataBudget = std::chrono::seconds(30);
// How long the lock is held: many of the demo's sweeps, each of which
// waited a second for it (and was then dropped) while it held the sweep
// mutex, which every frame takes: the window froze for nearly the whole
// hold.
constexpr auto kHold = std::chrono::seconds(4);
// The longest turn of the main loop allowed: half the hold. The first
// turn, which builds the scene, takes most of a second under Xvfb.
constexpr double kLongestTurnMs = 2000.0;
constexpr const char* kSpectrumTimes = "SELECT timestamp FROM EVENTS WHERE event_type = 2 ORDER BY id;";

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A field of the frame statistics ("turn_ms_max"); -1 when it is missing.
double statistic(const std::string& text, const std::string& name)
{
    std::istringstream lines(text);
    std::string key;
    double value = 0.0;
    while (lines >> key >> value)
        if (key == name)
            return value;
    return -1.0;
}

size_t occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The largest gap between the sweeps stamped within [from, to], counting
// the edges of that span.
int64_t largestGap(const std::vector<int64_t>& times, int64_t from, int64_t to)
{
    int64_t previous = from;
    int64_t largest = 0;
    for (int64_t time : times) {
        if (time < from || time > to)
            continue;
        largest = std::max(largest, time - previous);
        previous = time;
    }
    return std::max(largest, to - previous);
}

TEST(LiveDatabaseLock, NoFrameWaitsAndEverySweepOfTheHoldIsRecorded)
{
    startFromEmptyStore();
    const std::string database = tempFolderPath() + "history.db";
    const std::string folder = testsupport::testFolder("app");
    programtest::StartOptions options;
    options.errorsPath = folder + "lock-errors.txt";
    options.frameStatisticsPath = folder + "lock-frames.txt";
    programtest::XConnection x;
    ASSERT_NE(x.display, nullptr) << "no X display";
    programtest::ProgramProcess program;
    program.pid = programtest::startProgram(TREVALO_BINARY, std::getenv("TREVALO_WRITABLE_PATH"), options);
    ASSERT_GT(program.pid, 0);
    const Window window = programtest::waitForWindow(x.display, program.pid, kStartBudget);
    ASSERT_NE(window, 0u) << "the program's window did not appear";
    ASSERT_GT(programtest::waitForRows(database, "SELECT count(*) > 2 FROM EVENTS WHERE event_type = 2;", kDataBudget),
              0)
        << "the demo recorded no sweeps";
    // The demo's own pace: the middle gap between the sweeps before the hold.
    const std::vector<int64_t> before = programtest::readIntegers(database, kSpectrumTimes);
    ASSERT_GE(before.size(), 3u);
    std::vector<int64_t> gaps;
    for (size_t i = 1; i < before.size(); ++i)
        gaps.push_back(before[i] - before[i - 1]);
    std::nth_element(gaps.begin(), gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() / 2), gaps.end());
    const int64_t period = gaps[gaps.size() / 2];

    int64_t heldFrom = 0;
    int64_t heldTo = 0;
    {
        programtest::HeldWriteLock lock(database);
        ASSERT_TRUE(lock.held());
        heldFrom = nowMilliseconds();
        std::this_thread::sleep_for(kHold);
        heldTo = nowMilliseconds();
    }
    // Caught up: a sweep stamped after the hold is in the database.
    const auto deadline = Clock::now() + kDataBudget;
    std::vector<int64_t> times = programtest::readIntegers(database, kSpectrumTimes);
    while ((times.empty() || times.back() <= heldTo) && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        times = programtest::readIntegers(database, kSpectrumTimes);
    }
    ASSERT_FALSE(times.empty());
    ASSERT_GT(times.back(), heldTo) << "the recording did not go on after the hold";
    EXPECT_LE(largestGap(times, heldFrom, heldTo), 2 * period + 250)
        << "sweeps of the hold are missing (the demo sweeps every " << period << " ms)";

    // A close while the lock is held again, with sweeps waiting, does not
    // wait for it.
    {
        programtest::HeldWriteLock lock(database);
        ASSERT_TRUE(lock.held());
        std::this_thread::sleep_for(std::chrono::milliseconds(2 * period + 500));
        EXPECT_EQ(programtest::exitAfterClose(x.display, window, program, programtest::kCloseBudget), 0);
    }

    const std::string frames = readFile(options.frameStatisticsPath);
    // Every wait of the main thread, in a frame or in the handling of
    // input, shows in the longest turn.
    const double longest = statistic(frames, "turn_ms_max");
    ASSERT_GE(longest, 0.0) << "no frame statistics:\n" << frames;
    EXPECT_LT(longest, kLongestTurnMs) << frames;
    const std::string errors = readFile(options.errorsPath);
    EXPECT_EQ(occurrences(errors, "the recording waits for it"), 2u) << errors;
    EXPECT_EQ(occurrences(errors, "the recording has caught up with " + database), 1u) << errors;
    EXPECT_EQ(occurrences(errors, "was still locked by another program as the recording closed"), 1u) << errors;
}

} // namespace
