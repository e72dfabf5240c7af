// Starts the real program in demo mode with a fresh data folder, opens the
// settings menu from the bar and presses Screenshot, by clicks as a user
// does; a picture of the window then lands in the data folder under its
// dated name, with no temporary left beside it. In a window too narrow for
// both the Demo and the Settings button, the one button that stands for
// both, once held until it turns into Settings, stays Settings through
// resizes of the window as a desktop makes them, narrower, and wide enough
// for both buttons and narrow again: its title says Settings, and a click
// on it opens the settings menu, whose Screenshot writes a picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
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

#include <X11/Xutil.h>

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

// The same in a window 640 high too narrow for both buttons, at any such
// width (the buttons left of it keep their widths): the combined button,
// the fifth after the fly button, and the Screenshot button above it. A
// bar button's title lies in a box at its bottom (kTitleBox: the left edge
// in the combined button, the same in the wide bar's Settings button, then
// top, width and height). A row across the inside of the Screenshot button
// is of one colour only while the menu is fully shown (the spectrum's grid
// lines cross it otherwise).
constexpr int kWindowHeight = 640;
constexpr int kCombinedButton[2] = {440, 600};
constexpr int kScreenshotAboveCombined[2] = {440, kScreenshotButton[1]};
constexpr int kTitleBox[5] = {400, 636, 612, 80, 23};
constexpr int kScreenshotRow[3] = {270, 610, 280};
// Pixels in which two titles differ: under kSameTitle the same title (a
// pressed button's background shifts a few of its edge pixels), over
// kOtherTitle another one (Demo and Settings differ in some 300).
constexpr int kSameTitle = 60;
constexpr int kOtherTitle = 150;
// How long the program may take to show what it was asked for: frames run
// late while other tests share the processors.
constexpr auto kShowBudget = std::chrono::seconds(15);

void pause(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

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

// Whether the entries are `count` files none of which is a temporary (no
// leading ".").
bool onlyPictures(const std::vector<std::string>& names, size_t count)
{
    return names.size() == count &&
           std::none_of(names.begin(), names.end(), [](const std::string& name) { return name[0] == '.'; });
}

// Polls until `count` files that are not temporaries stand in the data
// folder and nothing else does, or the budget ends; the entries then.
std::vector<std::string> waitForScreenshots(pid_t child, const std::string& folder, size_t count)
{
    const auto deadline = Clock::now() + kBudget;
    std::vector<std::string> names = dataFiles(folder);
    while (!onlyPictures(names, count) && Clock::now() < deadline && waitpid(child, nullptr, WNOHANG) == 0) {
        pause(100);
        names = dataFiles(folder);
    }
    return names;
}

// Polls `done` every 100 ms until it holds or `budget` ends; whether it
// held.
bool until(const std::function<bool()>& done, Clock::duration budget)
{
    for (const auto deadline = Clock::now() + budget; !done(); pause(100))
        if (Clock::now() >= deadline)
            return false;
    return true;
}

// Resizes the window from outside, as a window manager does, and waits
// until it has the size; false when it never gets it.
bool resize(Display* display, Window window, int width)
{
    XResizeWindow(display, window, static_cast<unsigned>(width), kWindowHeight);
    XSync(display, False);
    return until(
        [&] {
            XWindowAttributes attributes{};
            XGetWindowAttributes(display, window, &attributes);
            return attributes.width == width && attributes.height == kWindowHeight;
        },
        std::chrono::seconds(10));
}

// The pixels of a box of the window, one 0xRRGGBB a pixel; empty when they
// cannot be read.
std::vector<unsigned long> pixelsOf(Display* display, Window window, int x, int y, int width, int height)
{
    std::vector<unsigned long> pixels;
    XImage* image = XGetImage(display, window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    if (!image)
        return pixels;
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            pixels.push_back(XGetPixel(image, column, row) & 0xffffff);
    XDestroyImage(image);
    return pixels;
}

// The title's pixels (the bright ones) in the title box of the bar button
// whose box starts at `left`: one flag a pixel. None is set where nothing
// bright is drawn, nor under the menus' backdrop.
std::vector<bool> titleAt(Display* display, Window window, int left)
{
    std::vector<bool> bright;
    for (const unsigned long p : pixelsOf(display, window, left, kTitleBox[2], kTitleBox[3], kTitleBox[4]))
        bright.push_back(((p >> 16) & 0xff) > 90 || ((p >> 8) & 0xff) > 90 || (p & 0xff) > 90);
    return bright;
}

int brightIn(const std::vector<bool>& title)
{
    return static_cast<int>(std::count(title.begin(), title.end(), true));
}

// Pixels bright in one title and not in the other; -1 for titles that
// cannot be compared.
int differing(const std::vector<bool>& a, const std::vector<bool>& b)
{
    if (a.size() != b.size() || a.empty())
        return -1;
    int count = 0;
    for (size_t i = 0; i < a.size(); ++i)
        count += a[i] != b[i];
    return count;
}

// Whether the settings menu (or a menu with a button where its Screenshot
// is) is shown above the combined button, no longer fading in.
bool menuShown(Display* display, Window window)
{
    const std::vector<unsigned long> row =
        pixelsOf(display, window, kScreenshotRow[0], kScreenshotRow[2], kScreenshotRow[1] - kScreenshotRow[0], 1);
    return !row.empty() && row[0] != 0 &&
           std::all_of(row.begin(), row.end(), [&](unsigned long p) { return p == row[0]; });
}

// The program's settings for the real-time spectrum of demo model 6, and
// its data folder, before it starts.
class SettingsMenuApplication : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(display, nullptr) << "no X display";
        programtest::storeConfiguration([](AppState& app) {
            app.common_settings.display_mode = 1;
            app.spectrum_settings.paneLayout = 0;
            app.demo.demoModel = 6;
        });
        ASSERT_NE(writable, nullptr);
        folder = std::string(writable) + (std::string(writable).back() == '/' ? "" : "/") + "Trevalo/";
    }
    // Waits until the demo's sweeps are being recorded: their count then.
    int sweeps() const
    {
        return programtest::waitForRows(folder + "TEMP/history.db", "SELECT count(*) FROM EVENTS WHERE event_type = 2",
                                        kBudget);
    }

    programtest::XConnection x;
    Display* display = x.display;
    const char* writable = std::getenv("TREVALO_WRITABLE_PATH");
    std::string folder;
};

} // namespace

TEST_F(SettingsMenuApplication, AScreenshotFromTheSettingsMenuLandsInTheDataFolder)
{
    const pid_t child = programtest::startProgram(TREVALO_BINARY, writable);
    ASSERT_GE(child, 0);

    const Window window = programtest::waitForWindow(display, child, kBudget);
    const int recorded = window ? sweeps() : -1;
    std::vector<std::string> names;
    if (recorded > 0) {
        ASSERT_TRUE(dataFiles(folder).empty());
        programtest::click(display, window, kSettingsButton[0], kSettingsButton[1]);
        // The menu's half-second fade in.
        pause(1500);
        programtest::click(display, window, kScreenshotButton[0], kScreenshotButton[1]);
        names = waitForScreenshots(child, folder, 1);
    }

    programtest::closeProgram(display, window, child, kBudget);

    ASSERT_NE(window, 0u) << "the program's window did not appear";
    ASSERT_GT(recorded, 0) << "the demo recorded nothing";
    ASSERT_EQ(names.size(), 1u) << "one picture and no temporary";
    EXPECT_TRUE(std::regex_match(names[0], std::regex("Trevalo_[0-9]{8}_[0-9]{6}\\.png"))) << names[0];
    cocos2d::Image image;
    ASSERT_TRUE(image.initWithImageFile(folder + names[0]));
    EXPECT_EQ(image.getWidth(), 960);
    EXPECT_EQ(image.getHeight(), 640);
}

TEST_F(SettingsMenuApplication, TheCombinedButtonHeldIntoSettingsStaysSettingsThroughResizes)
{
    programtest::ProgramProcess child;
    const Window window = programtest::startWithWindow(display, TREVALO_BINARY, writable, child, kBudget);
    ASSERT_NE(window, 0u) << "the program's window did not appear";
    ASSERT_GT(sweeps(), 0) << "the demo recorded nothing";
    // The combined button's title once its bar is drawn with no menu over it.
    std::vector<bool> title;
    auto combinedTitleShown = [&] { return brightIn(title = titleAt(display, window, kTitleBox[0])) > 50; };

    ASSERT_TRUE(resize(display, window, 800));
    ASSERT_TRUE(until(combinedTitleShown, kShowBudget)) << "no combined button in the narrow window";
    const std::vector<bool> demoTitle = title;

    // Held until its title turns into Settings (a press alone changes only
    // its colours); the release opens the settings.
    programtest::movePointer(display, window, kCombinedButton[0], kCombinedButton[1]);
    programtest::leftButton(display, true);
    const bool turned = until(
        [&] { return differing(title = titleAt(display, window, kTitleBox[0]), demoTitle) > kOtherTitle; },
        kShowBudget);
    programtest::leftButton(display, false);
    ASSERT_TRUE(turned) << "the hold did not turn the button into Settings";
    const std::vector<bool> settingsTitle = title;
    ASSERT_TRUE(until([&] { return menuShown(display, window); }, kShowBudget)) << "the release opened no menu";
    programtest::click(display, window, kScreenshotAboveCombined[0], kScreenshotAboveCombined[1]);
    ASSERT_TRUE(onlyPictures(waitForScreenshots(child.pid, folder, 1), 1)) << "the hold did not open the settings";
    // The menu back after the picture; a resize closes it at once.
    ASSERT_TRUE(until([&] { return menuShown(display, window); }, kShowBudget));

    // Narrower; wide enough for both buttons (no title where the combined
    // button was, Settings a button of its own), and narrow again.
    for (const int width : {740, 960, 780}) {
        SCOPED_TRACE(width);
        ASSERT_TRUE(resize(display, window, width));
        if (width >= 816) {
            ASSERT_TRUE(until(
                [&] {
                    return brightIn(titleAt(display, window, kTitleBox[0])) == 0 &&
                           brightIn(titleAt(display, window, kTitleBox[1])) > 50;
                },
                kShowBudget))
                << "no wide bar";
            continue;
        }
        ASSERT_TRUE(until(combinedTitleShown, kShowBudget)) << "no combined button";
        EXPECT_LT(differing(title, settingsTitle), kSameTitle) << "the button's title is no longer Settings";
        EXPECT_GT(differing(title, demoTitle), kOtherTitle) << "the button's title is Demo again";
    }

    // A click opens the settings, not the demo menu.
    programtest::click(display, window, kCombinedButton[0], kCombinedButton[1]);
    until([&] { return menuShown(display, window); }, kShowBudget);
    programtest::click(display, window, kScreenshotAboveCombined[0], kScreenshotAboveCombined[1]);
    EXPECT_TRUE(onlyPictures(waitForScreenshots(child.pid, folder, 2), 2)) << "the click did not open the settings";

    EXPECT_EQ(programtest::exitAfterClose(display, window, child, kBudget), 0);
}
