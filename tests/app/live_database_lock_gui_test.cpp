// The real program recording its demo while its live database is held up:
// by another program that holds the database's write lock (an SQLite
// browser with a change pending, a script), and by a disk that takes
// 100 ms for every write (a slow USB stick, a busy network folder), as a
// library preloaded into the program makes it. No frame waits, the graphs
// go on showing the sweeps as they are written, every sweep is recorded,
// standard error says what held the recording up and when it has caught
// up, once for a lock taken again and again, and a close ends the program
// cleanly within a moment, on a disk that stalls too, where the graphs
// stood still for seconds on the slow disk and its close waited for the
// disk. A start on a slow or stalled disk shows its window and graphs at
// once, and ends at once on SIGTERM.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sqlite3.h>

#include "CoreTestSupport.h"
#include "DataFolders.h"
#include "TestScratch.h"
#include "WallClock.h"

// After the headers that Xlib's macros would break.
#include "ProgramDatabase.h"
#include "ProgramWindow.h"

#include <X11/Xutil.h>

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
// The slow disk: every write of the live database and its log takes this
// long, and the fresh database's writes with them, so its first sweeps
// come later.
constexpr int kSlowWriteMs = 100;
constexpr auto kSlowDataBudget = std::chrono::seconds(60);
// How long the graphs are watched on it, and the longest they may stand
// still meanwhile: a few of the demo's sweeps, each written within a
// commit or two of the slow disk.
constexpr auto kWatched = std::chrono::seconds(6);
constexpr auto kLongestStill = std::chrono::milliseconds(2000);
// Its close: the quarter second for what still waits, a write under way
// then, and the program's own end; nothing is folded in.
constexpr auto kSlowCloseWithin = std::chrono::seconds(2);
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

// A digest of the spectrum pane's pixels (the top of the 960 x 640 window,
// which changes with every sweep shown); 0 when it cannot be read.
size_t spectrumPane(Display* display, Window window)
{
    XImage* image = XGetImage(display, window, 0, 10, 930, 260, AllPlanes, ZPixmap);
    if (!image)
        return 0;
    size_t digest = 1469598103934665603u;
    for (int y = 0; y < image->height; y += 2)
        for (int x = 0; x < image->width; x += 2)
            digest = (digest ^ XGetPixel(image, x, y)) * 1099511628211u;
    XDestroyImage(image);
    return digest;
}

size_t occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The demo's pace: the middle gap between the sweeps stamped at `times`
// (at least two).
int64_t middleGap(const std::vector<int64_t>& times)
{
    std::vector<int64_t> gaps;
    for (size_t i = 1; i < times.size(); ++i)
        gaps.push_back(times[i] - times[i - 1]);
    std::nth_element(gaps.begin(), gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() / 2), gaps.end());
    return gaps[gaps.size() / 2];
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

// Starts the program on a fresh data folder with `options` and waits for
// its window and for more than `sweeps` of the demo's sweeps in `database`
// (within `budget`): the window, 0 (the failure added) when either did
// not come.
Window startRecording(Display* display, programtest::ProgramProcess& program, const programtest::StartOptions& options,
                      const std::string& database, int sweeps, Clock::duration budget)
{
    program.pid = programtest::startProgram(TREVALO_BINARY, std::getenv("TREVALO_WRITABLE_PATH"), options);
    const Window window = program.pid > 0 ? programtest::waitForWindow(display, program.pid, kStartBudget) : 0;
    if (window == 0) {
        ADD_FAILURE() << "the program's window did not appear";
        return 0;
    }
    const std::string recorded =
        "SELECT count(*) > " + std::to_string(sweeps) + " FROM EVENTS WHERE event_type = 2;";
    if (programtest::waitForRows(database, recorded, budget) <= 0) {
        ADD_FAILURE() << "the demo recorded no sweeps";
        return 0;
    }
    return window;
}

// The program started again on a normal disk records into `database`, and
// a close ends it cleanly; its standard error goes to `errorsPath`.
void startAgainRecords(Display* display, const std::string& database, const std::string& errorsPath)
{
    programtest::ProgramProcess again;
    programtest::StartOptions plain;
    plain.errorsPath = errorsPath;
    const Window window = startRecording(display, again, plain, database, 3, kDataBudget);
    ASSERT_NE(window, 0u) << readFile(errorsPath);
    EXPECT_EQ(programtest::exitAfterClose(display, window, again, programtest::kCloseBudget), 0);
}

// SIGTERM to `program`, whose live database's disk is slow or stalled (while
// a file is at `stall`): it ends cleanly within the close's bound. The stall
// ends once it has been waited for.
void sigtermEndsItCleanly(programtest::ProgramProcess& program, const std::string& stall)
{
    const auto signalled = Clock::now();
    ASSERT_EQ(kill(program.pid, SIGTERM), 0);
    const int code = programtest::waitForExit(program.pid, std::chrono::seconds(5));
    const auto took = Clock::now() - signalled;
    std::remove(stall.c_str());
    if (code == -1)
        programtest::waitForExit(program.pid, programtest::kCloseBudget);
    program.pid = -1;
    EXPECT_EQ(code, 0);
    EXPECT_LT(took, kSlowCloseWithin) << "the close waited "
                                      << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                                      << " ms for the disk";
}

// How many distinct colours the spectrum pane shows (a window not drawn
// shows one); 0 when it cannot be read.
size_t coloursOfTheSpectrumPane(Display* display, Window window)
{
    XImage* image = XGetImage(display, window, 0, 10, 930, 260, AllPlanes, ZPixmap);
    if (!image)
        return 0;
    std::vector<unsigned long> colours;
    for (int y = 0; y < image->height; y += 3)
        for (int x = 0; x < image->width; x += 3) {
            const unsigned long pixel = XGetPixel(image, x, y);
            if (std::find(colours.begin(), colours.end(), pixel) == colours.end())
                colours.push_back(pixel);
        }
    XDestroyImage(image);
    return colours.size();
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
    const Window window = startRecording(x.display, program, options, database, 2, kDataBudget);
    ASSERT_NE(window, 0u);
    // The demo's own pace: the middle gap between the sweeps before the hold.
    const std::vector<int64_t> before = programtest::readIntegers(database, kSpectrumTimes);
    ASSERT_GE(before.size(), 3u);
    const int64_t period = middleGap(before);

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

    // Once the recording has kept up for a while, the end of that spell is
    // told; a close while the lock is held again, with sweeps waiting, does
    // not wait for it.
    const auto told = Clock::now() + std::chrono::seconds(10);
    while (occurrences(readFile(options.errorsPath), "the recording has caught up") == 0 && Clock::now() < told)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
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

// On the slow disk the graphs go on showing the sweeps as they are written,
// every sweep is recorded, standard error blames no other program, and
// SIGTERM ends the program within a moment.
TEST(LiveDatabaseSlowDisk, TheGraphsGoOnEverySweepIsRecordedAndTheCloseIsQuick)
{
    startFromEmptyStore();
    const std::string database = tempFolderPath() + "history.db";
    const std::string folder = testsupport::testFolder("app");
    programtest::StartOptions options;
    options.errorsPath = folder + "slow-errors.txt";
    options.environment = {{"LD_PRELOAD", TREVALO_SLOW_WRITES_LIBRARY},
                           {"TREVALO_SLOW_WRITES_PREFIX", "history.db"},
                           {"TREVALO_SLOW_WRITES_MS", std::to_string(kSlowWriteMs)}};
    programtest::XConnection x;
    ASSERT_NE(x.display, nullptr) << "no X display";
    programtest::ProgramProcess program;
    const Window window = startRecording(x.display, program, options, database, 3, kSlowDataBudget);
    ASSERT_NE(window, 0u);

    // The pane is looked at every 50 ms: the longest it stays the same.
    const int64_t watchedFrom = nowMilliseconds();
    size_t shown = spectrumPane(x.display, window);
    Clock::time_point changed = Clock::now();
    Clock::duration still{};
    for (const auto until = Clock::now() + kWatched; Clock::now() < until;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const size_t now = spectrumPane(x.display, window);
        if (now != shown) {
            still = std::max(still, Clock::now() - changed);
            changed = Clock::now();
            shown = now;
        }
    }
    still = std::max(still, Clock::now() - changed);
    const int64_t watchedTo = nowMilliseconds();
    EXPECT_LT(still, kLongestStill) << "the graphs stood still for "
                                    << std::chrono::duration_cast<std::chrono::milliseconds>(still).count() << " ms";

    // Every sweep of the watch is in the database: none lay between two
    // of its neighbours further apart than two of the demo's periods.
    std::vector<int64_t> times = programtest::readIntegers(database, kSpectrumTimes);
    for (const auto until = Clock::now() + std::chrono::seconds(20);
         (times.empty() || times.back() < watchedTo) && Clock::now() < until;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        times = programtest::readIntegers(database, kSpectrumTimes);
    }
    ASSERT_GE(times.size(), 3u);
    const int64_t period = middleGap(times);
    EXPECT_LE(largestGap(times, watchedFrom, watchedTo), 2 * period + 250)
        << "sweeps of the watch are missing (the demo sweeps every " << period << " ms)";

    const auto signalled = Clock::now();
    ASSERT_EQ(kill(program.pid, SIGTERM), 0);
    EXPECT_EQ(programtest::waitForExit(program.pid, programtest::kCloseBudget), 0);
    program.pid = -1;
    EXPECT_LT(Clock::now() - signalled, kSlowCloseWithin);

    // A slow disk is no other program's doing.
    const std::string errors = readFile(options.errorsPath);
    EXPECT_EQ(occurrences(errors, "another program"), 0u) << errors;
    EXPECT_EQ(occurrences(errors, "locked by"), 0u) << errors;
}

// Every write of the live database stalls (a USB stick pulled halfway, a
// network folder whose server went away) while the demo records: standard
// error says once that the writes do not keep up, and SIGTERM ends the
// program cleanly within a moment all the same, saying how many readings
// it drops, where it lived on until the disk came back, its data folder
// locked against a start again, and then dropped them without a word.
// What it left passes SQLite's check, and a start again records.
TEST(LiveDatabaseSlowDisk, ACloseOnAStalledDiskEndsAtOnceAndAStartAgainRecords)
{
    startFromEmptyStore();
    const std::string database = tempFolderPath() + "history.db";
    const std::string folder = testsupport::testFolder("app");
    const std::string stall = folder + "stalled";
    programtest::StartOptions options;
    options.errorsPath = folder + "stall-errors.txt";
    options.environment = {{"LD_PRELOAD", TREVALO_SLOW_WRITES_LIBRARY},
                           {"TREVALO_SLOW_WRITES_PREFIX", "history.db"},
                           {"TREVALO_SLOW_WRITES_MS", "0"},
                           {"TREVALO_SLOW_WRITES_STALL", stall}};
    programtest::XConnection x;
    ASSERT_NE(x.display, nullptr) << "no X display";
    {
        programtest::ProgramProcess program;
        ASSERT_NE(startRecording(x.display, program, options, database, 3, kDataBudget), 0u);
        std::ofstream(stall).put('\n');
        // The demo's next sweeps wait in a write that does not end.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        sigtermEndsItCleanly(program, stall);
        const std::string errors = readFile(options.errorsPath);
        EXPECT_EQ(occurrences(errors, "do not keep up with the recording"), 1u) << errors;
        EXPECT_EQ(occurrences(errors, "records not yet written are dropped"), 1u) << errors;
    }
    EXPECT_EQ(programtest::countRows(database, "SELECT count(*) FROM pragma_integrity_check WHERE integrity_check = 'ok';"),
              1);
    EXPECT_GT(programtest::countRows(database, "SELECT count(*) FROM EVENTS WHERE event_type = 2;"), 0);

    startAgainRecords(x.display, database, folder + "again-errors.txt");
}

// The program started where every write of the live database takes 150 ms,
// or stalls (a USB stick pulled halfway), from the very first: its window
// comes and its graphs are drawn as on a normal disk, no frame waits,
// standard error says once that the disk holds the recording up, and
// SIGTERM a few seconds in ends it cleanly within the close's bound,
// saying how many readings it drops; where the window waited some 14 s for
// the database to be made on the slow disk (and SIGTERM then took 11), and
// never came on the stalled one. A start again on a normal disk records.
TEST(LiveDatabaseSlowDisk, AStartOnASlowOrStalledDiskShowsItsWindowAndEndsWithinTheClosesBound)
{
    const std::string database = tempFolderPath() + "history.db";
    const std::string folder = testsupport::testFolder("app");
    const std::string stall = folder + "stalled-from-the-start";
    const struct {
        const char* name;
        const char* writeMs;
        bool stalls;
    } cases[] = {
        {"slow", "150", false},
        {"stalled", "0", true},
    };
    programtest::XConnection x;
    ASSERT_NE(x.display, nullptr) << "no X display";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startFromEmptyStore();
        programtest::StartOptions options;
        options.errorsPath = folder + c.name + "-start-errors.txt";
        options.frameStatisticsPath = folder + c.name + "-start-frames.txt";
        options.environment = {{"LD_PRELOAD", TREVALO_SLOW_WRITES_LIBRARY},
                               {"TREVALO_SLOW_WRITES_PREFIX", "history.db"},
                               {"TREVALO_SLOW_WRITES_MS", c.writeMs},
                               {"TREVALO_SLOW_WRITES_STALL", stall}};
        if (c.stalls)
            std::ofstream(stall).put('\n');
        programtest::ProgramProcess program;
        program.pid = programtest::startProgram(TREVALO_BINARY, std::getenv("TREVALO_WRITABLE_PATH"), options);
        const Window window = program.pid > 0 ? programtest::waitForWindow(x.display, program.pid, kStartBudget) : 0;
        ASSERT_NE(window, 0u) << "no window came while the disk held the database up";
        // It came before the database was made (on the slow disk that takes
        // some 14 s): SIGTERM a few seconds later comes while it is made.
        EXPECT_LT(programtest::countRows(database, "SELECT count(*) FROM sqlite_master WHERE name = 'EVENTS';"), 1)
            << "the window waited for the database";
        std::this_thread::sleep_for(std::chrono::seconds(3));
        EXPECT_GT(coloursOfTheSpectrumPane(x.display, window), 2u) << "the graphs were not drawn";
        const std::string told = readFile(options.errorsPath);
        EXPECT_EQ(occurrences(told, "do not keep up with the recording"), 1u) << told;

        sigtermEndsItCleanly(program, stall);
        const std::string errors = readFile(options.errorsPath);
        EXPECT_EQ(occurrences(errors, "do not keep up with the recording"), 1u) << errors;
        EXPECT_EQ(occurrences(errors, "records not yet written are dropped"), 1u) << errors;
        EXPECT_EQ(occurrences(errors, "another program"), 0u) << errors;
        const double longest = statistic(readFile(options.frameStatisticsPath), "turn_ms_max");
        ASSERT_GE(longest, 0.0) << "no frame statistics";
        EXPECT_LT(longest, kLongestTurnMs);
    }

    startFromEmptyStore();
    startAgainRecords(x.display, database, folder + "start-again-errors.txt");
}

// Another program takes the live database's write lock again and again: a
// script committing in a loop (held 60 ms, let go for a moment) for six
// seconds, and one that holds it 400 ms out of every 1.9 s for twenty, its
// holds further apart than the two seconds the recording must keep up for.
// Standard error says once that it holds the lock, and once that the
// recording has caught up, where it said both again and again.
TEST(LiveDatabaseLock, ALockTakenAgainAndAgainIsToldOnce)
{
    const struct {
        const char* name;
        std::chrono::milliseconds held;
        std::chrono::microseconds free;
        std::chrono::seconds during;
        int holds;
    } cases[] = {
        {"a loop of commits", std::chrono::milliseconds(60), std::chrono::microseconds(300), std::chrono::seconds(6),
         50},
        {"a lock now and then", std::chrono::milliseconds(400), std::chrono::milliseconds(1500),
         std::chrono::seconds(20), 9},
    };
    const std::string database = tempFolderPath() + "history.db";
    const std::string folder = testsupport::testFolder("app");
    programtest::XConnection x;
    ASSERT_NE(x.display, nullptr) << "no X display";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startFromEmptyStore();
        programtest::StartOptions options;
        options.errorsPath = folder + c.name + "-errors.txt";
        programtest::ProgramProcess program;
        const Window window = startRecording(x.display, program, options, database, 2, kDataBudget);
        ASSERT_NE(window, 0u);

        sqlite3* script = nullptr;
        ASSERT_EQ(sqlite3_open(database.c_str(), &script), SQLITE_OK);
        sqlite3_busy_timeout(script, 1000);
        int held = 0;
        for (const auto until = Clock::now() + c.during; Clock::now() < until;) {
            if (sqlite3_exec(script, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr) == SQLITE_OK) {
                ++held;
                std::this_thread::sleep_for(c.held);
                sqlite3_exec(script, "COMMIT;", nullptr, nullptr, nullptr);
            }
            std::this_thread::sleep_for(c.free);
        }
        sqlite3_close(script);
        EXPECT_GT(held, c.holds);
        const auto told = Clock::now() + std::chrono::seconds(10);
        while (occurrences(readFile(options.errorsPath), "the recording has caught up") == 0 && Clock::now() < told)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(programtest::exitAfterClose(x.display, window, program, programtest::kCloseBudget), 0);

        const std::string errors = readFile(options.errorsPath);
        EXPECT_EQ(occurrences(errors, "another program holds the write lock of " + database), 1u) << errors;
        EXPECT_EQ(occurrences(errors, "the recording has caught up with " + database), 1u) << errors;
    }
}

} // namespace
