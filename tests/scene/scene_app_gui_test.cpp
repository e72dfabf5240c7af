// End to end: the real program started on the test's X display with a fresh
// data folder replays the demo recordings into its live capture database,
// and closing its window (the window manager's delete request) ends it
// cleanly within the bound of its exit path.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "ProgramDatabase.h"
#include "ProgramWindow.h"

namespace {

constexpr auto kStartBudget = std::chrono::seconds(30);
// How long the demo may take to record its first sweeps.
constexpr auto kDataBudget = std::chrono::seconds(30);

// Spectrum events in the live capture database recorded from a 6 GHz model
// (the demo's default recording set).
const char* const kSixGigahertzSweeps =
    "SELECT count(*) FROM EVENTS e JOIN APP_STATE a ON e.appstate_index = a.id "
    "JOIN HARDWARE_INFO h ON a.hardware_id = h.id WHERE e.event_type = 2 AND h.support_6E = 1;";

class ProgramTest : public ::testing::Test {
protected:
    void TearDown() override { programtest::killProgram(child); }

    programtest::XConnection x;
    pid_t child = -1;
};

TEST_F(ProgramTest, DemoReachesTheLiveDatabaseAndClosingTheWindowEndsTheProgram)
{
    Display* display = x.display;
    ASSERT_NE(display, nullptr) << "no X display";
    const std::string writable = std::string(std::getenv("TREVALO_TEST_TMP")) + "/program/";
    std::filesystem::create_directories(writable);
    const std::string database = writable + "Trevalo/TEMP/history.db";
    const std::string resources = std::getenv("TREVALO_RESOURCE_ROOT");
    ASSERT_TRUE(std::filesystem::exists(resources + "/packets/Zentrix6E/Zentrix6E_discover.bin"))
        << "the build did not generate the demo recordings";

    child = programtest::startProgram(TREVALO_BINARY, writable);
    ASSERT_GT(child, 0);
    const Window window = programtest::waitForWindow(display, child, kStartBudget);
    ASSERT_NE(window, 0u) << "the program's window did not appear";

    const int sweeps = programtest::waitForRows(database, kSixGigahertzSweeps, kDataBudget);
    EXPECT_GT(sweeps, 0) << "no sweeps of the demo recordings in " << database;

    programtest::requestClose(display, window);
    const int exitCode = programtest::waitForExit(child, programtest::kCloseBudget);
    if (exitCode != -1)
        child = -1;
    EXPECT_EQ(exitCode, 0) << "the program did not end cleanly within the bound after the window was closed";
}

} // namespace
