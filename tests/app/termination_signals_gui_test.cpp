// The real program on the test's X display, asked to close the way a
// terminal (Ctrl+C, a closed terminal) or a session manager (kill) asks it:
// SIGINT, SIGTERM and SIGHUP take the window's close path, and a second
// signal while it closes ends it at once.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <signal.h>
#include <sys/wait.h>

#include "AppState.h"
#include "CoreTestSupport.h"
#include "DataFolders.h"
#include "cocos2d.h"

// After the headers that Xlib's macros would break.
#include "ProgramDatabase.h"
#include "ProgramSettings.h"
#include "ProgramWindow.h"

namespace {

using programtest::Clock;

constexpr auto kStartBudget = std::chrono::seconds(30);
// How long the demo may take to record its first sweeps.
constexpr auto kDataBudget = std::chrono::seconds(30);
// A process ended by a signal goes at once; this only covers a loaded machine.
constexpr auto kAtOnceBudget = std::chrono::seconds(5);
constexpr const char* kSpectrumEvents = "SELECT count(*) FROM EVENTS WHERE event_type = 2;";
constexpr const char* kAccountName = "Harbour survey";

uint64_t maskOf(int signal)
{
    return uint64_t(1) << (signal - 1);
}

const uint64_t kTerminationSignals = maskOf(SIGINT) | maskOf(SIGTERM) | maskOf(SIGHUP);

// A line of a /proc status file: the text after "field:\t"; empty when the
// file or the line is not there (a thread that has just ended).
std::string statusField(const std::string& statusPath, const std::string& field)
{
    std::ifstream in(statusPath);
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, field.size() + 1, field + ":") == 0) {
            std::istringstream rest(line.substr(field.size() + 1));
            std::string value;
            rest >> value;
            return value;
        }
    return "";
}

uint64_t statusMask(const std::string& statusPath, const std::string& field)
{
    const std::string hex = statusField(statusPath, field);
    return hex.empty() ? 0 : std::stoull(hex, nullptr, 16);
}

class ClosingSignals : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(x.display, nullptr) << "no X display";
        startFromEmptyStore();
    }
    void TearDown() override { programtest::killProgram(child); }

    // Starts the program on this test's data folder and waits for its window.
    void start()
    {
        child = programtest::startProgram(TREVALO_BINARY, std::getenv("TREVALO_WRITABLE_PATH"));
        ASSERT_GT(child, 0);
        ASSERT_NE(programtest::waitForWindow(x.display, child, kStartBudget), 0u)
            << "the program's window did not appear";
    }

    // The program's exit code once it has ended, -1 when it did not end
    // within `budget`.
    int exitCode(Clock::duration budget)
    {
        const int code = programtest::waitForExit(child, budget);
        if (code != -1)
            child = -1;
        return code;
    }

    std::string liveDatabase() const { return tempFolderPath() + "history.db"; }

    programtest::XConnection x;
    pid_t child = -1;
};

class OneSignal : public ClosingSignals, public ::testing::WithParamInterface<int> {};

TEST_P(OneSignal, ClosesAsTheWindowDoesWithSlotZeroSavedAndTheDatabaseClosed)
{
    // Slot 0 as a user left it: an account name they typed and a waterfall
    // colour map they chose. Colour maps start as the rainbow map in every
    // run, so after a clean exit slot 0 holds colour map 0: the exit path
    // wrote back what the program held.
    AppState* settings = AppState::getInstance();
    settings->accountInfo.name = kAccountName;
    settings->spectrum_settings.waterfallColorMap = 3;
    for (int slot = 0; slot < 4; ++slot)
        ASSERT_TRUE(settings->saveConfiguration(slot));
    cocos2d::UserDefault::destroyInstance();

    start();
    ASSERT_GT(programtest::waitForRows(liveDatabase(), kSpectrumEvents, kDataBudget), 0)
        << "the demo recorded nothing into " << liveDatabase();

    // The demo runs, so every thread of the program and its libraries is up:
    // none of them may take the signal.
    const std::string tasks = "/proc/" + std::to_string(child) + "/task";
    int threads = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        const std::string status = task.path().string() + "/status";
        const std::string name = statusField(status, "Name");
        if (name.empty())
            continue;
        ++threads;
        EXPECT_EQ(statusMask(status, "SigBlk") & kTerminationSignals, kTerminationSignals)
            << "thread " << name << " (" << task.path().filename() << ") does not block the signals";
    }
    EXPECT_GT(threads, 3);

    ASSERT_EQ(kill(child, GetParam()), 0);
    ASSERT_EQ(exitCode(programtest::kCloseBudget), 0) << "the program did not close cleanly on " << strsignal(GetParam());

    EXPECT_EQ(programtest::storedWaterfallColorMap(), 0) << "slot 0 was not saved on the way out";
    EXPECT_EQ(cocos2d::UserDefault::getInstance()->getStringForKey("config0.account_name", ""), kAccountName);

    // Closed cleanly, folding nothing in (the next start makes the live
    // database afresh): what was recorded is in the database and its log,
    // which pass SQLite's check.
    EXPECT_EQ(programtest::countRows(liveDatabase(), "SELECT count(*) FROM pragma_integrity_check WHERE integrity_check = 'ok';"), 1);
    EXPECT_GT(programtest::countRows(liveDatabase(), kSpectrumEvents), 0);
}

INSTANTIATE_TEST_SUITE_P(TerminationSignals, OneSignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(sigabbrev_np(info.param));
                         });

// Standard signals do not queue: a second SIGINT sent before the program has
// taken the first would merge with it. So the test waits until the first is
// taken, freezes the closing program (SIGSTOP), sends the second and lets
// the program go on: it must then end by the signal, not finish closing.
TEST_F(ClosingSignals, ASecondInterruptWhileClosingEndsTheProgramAtOnce)
{
    // Closing takes a fraction of a second; should it finish before the test
    // can freeze it, the program starts again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        start();
        const std::string statusPath = "/proc/" + std::to_string(child) + "/status";
        ASSERT_EQ(kill(child, SIGINT), 0);
        const auto deadline = Clock::now() + kStartBudget;
        while ((statusMask(statusPath, "ShdPnd") & maskOf(SIGINT)) && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_FALSE(statusMask(statusPath, "ShdPnd") & maskOf(SIGINT)) << "the program never took the signal";

        ASSERT_EQ(kill(child, SIGSTOP), 0);
        siginfo_t info{};
        ASSERT_EQ(waitid(P_PID, static_cast<id_t>(child), &info, WSTOPPED | WEXITED | WNOWAIT), 0);
        if (info.si_code != CLD_STOPPED) {
            ASSERT_EQ(exitCode(kAtOnceBudget), 0) << "the first SIGINT did not close the program cleanly";
            continue;
        }
        ASSERT_EQ(kill(child, SIGINT), 0);
        ASSERT_EQ(kill(child, SIGCONT), 0);
        EXPECT_EQ(exitCode(kAtOnceBudget), 128 + SIGINT) << "the second SIGINT did not end the program";
        return;
    }
    FAIL() << "the program closed before the test could send the second signal, three times";
}

} // namespace
