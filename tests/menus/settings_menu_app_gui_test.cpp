// Starts the real program in demo mode with a fresh data folder, opens the
// settings menu from the bar and presses Screenshot, by clicks as a user
// does; a picture of the window then lands in the data folder under its
// dated name, with no temporary left beside it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>

// Before Xlib, whose macros (None, ...) clash with names in these headers.
#include "AppState.h"
#include "cocos2d/Image.h"

#include "ProgramDatabase.h"
#include "ProgramSettings.h"
#include "ProgramWindow.h"

namespace fs = std::filesystem;

namespace {

using programtest::Clock;
constexpr auto kBudget = std::chrono::seconds(40);

// Where a user clicks, in window pixels (y down) of the 960 x 640 window:
// the bar's Settings button, and the Screenshot button of the settings
// menu that opens above it, centred on it (the sixth of its thirteen rows
// in the spectrum view).
constexpr int kSettingsButton[2] = {676, 600};
constexpr int kScreenshotButton[2] = {676, 291};

// The data folder's entries besides the live database's folder.
std::vector<std::string> dataFiles(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.path().filename() != "TEMP")
            names.push_back(entry.path().filename().string());
    return names;
}

// Polls until a file that is not a temporary (no leading ".") stands in the
// data folder and nothing else does, or the budget ends; the entries then.
std::vector<std::string> waitForScreenshot(pid_t child, const std::string& folder)
{
    const auto deadline = Clock::now() + kBudget;
    std::vector<std::string> names = dataFiles(folder);
    while (!(names.size() == 1 && names[0][0] != '.') && Clock::now() < deadline &&
           waitpid(child, nullptr, WNOHANG) == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        names = dataFiles(folder);
    }
    return names;
}

} // namespace

TEST(SettingsMenuApplication, AScreenshotFromTheSettingsMenuLandsInTheDataFolder)
{
    programtest::XConnection x;
    Display* display = x.display;
    ASSERT_NE(display, nullptr) << "no X display";
    // The real-time spectrum of demo model 6.
    programtest::storeConfiguration([](AppState& app) {
        app.common_settings.display_mode = 1;
        app.spectrum_settings.paneLayout = 0;
        app.demo.demoModel = 6;
    });
    const char* writable = std::getenv("TREVALO_WRITABLE_PATH");
    ASSERT_NE(writable, nullptr);
    const std::string root = std::string(writable) + (std::string(writable).back() == '/' ? "" : "/");
    const std::string folder = root + "Trevalo/";
    const pid_t child = programtest::startProgram(TREVALO_BINARY, writable);
    ASSERT_GE(child, 0);

    const Window window = programtest::waitForWindow(display, child, kBudget);
    // Running: the demo's sweeps are being recorded.
    const int sweeps = window ? programtest::waitForRows(folder + "TEMP/history.db",
                                                         "SELECT count(*) FROM EVENTS WHERE event_type = 2", kBudget)
                              : -1;
    std::vector<std::string> names;
    if (sweeps > 0) {
        ASSERT_TRUE(dataFiles(folder).empty());
        programtest::click(display, window, kSettingsButton[0], kSettingsButton[1]);
        // The menu's half-second fade in.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        programtest::click(display, window, kScreenshotButton[0], kScreenshotButton[1]);
        names = waitForScreenshot(child, folder);
    }

    programtest::closeProgram(display, window, child, kBudget);

    ASSERT_NE(window, 0u) << "the program's window did not appear";
    ASSERT_GT(sweeps, 0) << "the demo recorded nothing";
    ASSERT_EQ(names.size(), 1u) << "one picture and no temporary";
    EXPECT_TRUE(std::regex_match(names[0], std::regex("Trevalo_[0-9]{8}_[0-9]{6}\\.png"))) << names[0];
    cocos2d::Image image;
    ASSERT_TRUE(image.initWithImageFile(folder + names[0]));
    EXPECT_EQ(image.getWidth(), 960);
    EXPECT_EQ(image.getHeight(), 640);
}
