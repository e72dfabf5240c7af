// End to end: the real program started on the test's X display with a fresh
// data folder replays the demo recordings into its live capture database,
// shows the menu bar with its LIVE text, and closing its window (the window
// manager's delete request) ends it cleanly within the bound of its exit
// path.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "ProgramDatabase.h"
#include "ProgramWindow.h"

#include <X11/Xutil.h>

namespace {

constexpr auto kStartBudget = std::chrono::seconds(30);
// How long the demo may take to record its first sweeps.
constexpr auto kDataBudget = std::chrono::seconds(30);

// Spectrum events in the live capture database recorded from a 6 GHz model
// (the demo's default recording set).
const char* const kSixGigahertzSweeps =
    "SELECT count(*) FROM EVENTS e JOIN APP_STATE a ON e.appstate_index = a.id "
    "JOIN HARDWARE_INFO h ON a.hardware_id = h.id WHERE e.event_type = 2 AND h.support_6E = 1;";

// Whether the window shows the LIVE text's grey in the top part of the menu
// bar's status field (above the connection icon), at the right end of the
// 960 x 640 window.
bool showsLiveText(Display* display, Window window)
{
    XImage* image = XGetImage(display, window, 960 - 45, 640 - 75, 45, 20, AllPlanes, ZPixmap);
    if (!image)
        return false;
    int grey = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 45; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            const int r = (pixel >> 16) & 0xff, g = (pixel >> 8) & 0xff, b = pixel & 0xff;
            grey += r > 90 && r < 170 && std::abs(r - g) < 8 && std::abs(g - b) < 8;
        }
    XDestroyImage(image);
    return grey > 10;
}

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
    bool live = false;
    for (auto until = programtest::Clock::now() + std::chrono::seconds(10); !live && programtest::Clock::now() < until;
         std::this_thread::sleep_for(std::chrono::milliseconds(200)))
        live = showsLiveText(display, window);
    EXPECT_TRUE(live) << "no LIVE text in the menu bar";

    programtest::requestClose(display, window);
    const int exitCode = programtest::waitForExit(child, programtest::kCloseBudget);
    if (exitCode != -1)
        child = -1;
    EXPECT_EQ(exitCode, 0) << "the program did not end cleanly within the bound after the window was closed";
}

} // namespace
