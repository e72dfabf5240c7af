// Starts the real program with a view chosen in configuration slot 0 (the
// spectrum of a demo set, or the power view of a demo model that measures
// power), takes screenshots of its window and looks for what the pane must
// show.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <sqlite3.h>
#include <sys/wait.h>

// Before Xlib, whose macros (None, ...) clash with names in these headers.
#include "AppState.h"
#include "cocos2d/Image.h"

#include <X11/Xutil.h>

#include "ProgramSettings.h"
#include "ProgramWindow.h"

namespace {

using programtest::Clock;
constexpr auto kBudget = std::chrono::seconds(30);
constexpr auto kPoll = std::chrono::milliseconds(250);

struct Rgb {
    int r, g, b;
};

// The window's pixels, top row first.
struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;
    Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    void saveIfRequested(const std::string& name) const
    {
        const char* folder = std::getenv("TREVALO_TEST_SCREENSHOT_DIR");
        if (!folder || !*folder || pixels.empty())
            return;
        std::vector<unsigned char> rgba;
        for (const Rgb& p : pixels)
            rgba.insert(rgba.end(), {static_cast<unsigned char>(p.r), static_cast<unsigned char>(p.g),
                                     static_cast<unsigned char>(p.b), 255});
        cocos2d::Image image;
        if (image.initWithRawData(rgba.data(), rgba.size(), width, height))
            image.saveToFile(std::string(folder) + "/" + name + ".png", false);
    }
};

Screenshot grab(Display* display, Window window)
{
    Screenshot shot;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return shot;
    XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!image)
        return shot;
    shot.width = attributes.width;
    shot.height = attributes.height;
    shot.pixels.reserve(static_cast<std::size_t>(shot.width) * shot.height);
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            shot.pixels.push_back({static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
                                   static_cast<int>(p & 0xFF)});
        }
    XDestroyImage(image);
    return shot;
}

bool near(const Rgb& a, const Rgb& b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// How many pixels of the spectrum pane (the window above the 75-point
// strip) have the colour.
int countInPane(const Screenshot& shot, const Rgb& colour, int tolerance)
{
    int n = 0;
    for (int y = 2; y < shot.height - 77; ++y)
        for (int x = 2; x < shot.width - 2; ++x)
            if (near(shot.at(x, y), colour, tolerance))
                ++n;
    return n;
}

// Pixels of a colour in the spectrum pane outside the demo badge, which is
// grey too (centred on the pane, at most 420 x 140 points).
int countBesideBadge(const Screenshot& shot, const Rgb& colour, int tolerance)
{
    const int cx = shot.width / 2, cy = (shot.height - 75) / 2;
    int n = 0;
    for (int y = 2; y < shot.height - 77; ++y)
        for (int x = 2; x < shot.width - 2; ++x)
            if ((std::abs(x - cx) > 210 || std::abs(y - cy) > 70) && near(shot.at(x, y), colour, tolerance))
                ++n;
    return n;
}

// Slot 0 (and the others, so start-up keeps them): the spectrum of demo
// accessory `model` with only trace slot 0, of kind `firstTrace`,
// access-point scanning as given, in pane layout `paneLayout` (0 real time,
// 2 split with the waterfall below); display mode 0 is the power view.
void storeConfiguration(uint8_t model, uint8_t firstTrace, bool scanOn, uint8_t paneLayout = 0,
                        uint8_t displayMode = 1)
{
    programtest::storeConfiguration([=](AppState& app) {
        app.common_settings.display_mode = displayMode;
        app.spectrum_settings.paneLayout = paneLayout;
        app.spectrum_settings.ssidScanOn = scanOn;
        app.spectrum_settings.traceKinds[0] = firstTrace;
        app.spectrum_settings.traceKinds[1] = 0;
        app.spectrum_settings.traceKinds[2] = 0;
        app.demo.demoModel = model;
    });
}

// Spectrum events (type 2) the program recorded in its live capture
// database; -1 when it cannot be read.
int spectrumEvents(const std::string& writable)
{
    const std::string path = writable + (writable.back() == '/' ? "" : "/") + "Trevalo/TEMP/history.db";
    sqlite3* db = nullptr;
    int count = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM EVENTS WHERE event_type = 2", -1, &statement, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            count = sqlite3_column_int(statement, 0);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return count;
}

// Runs the program on the stored configuration and grabs its window until
// `count` of a screenshot exceeds `enough` (or the budget runs out), then
// closes it. The last screenshot and count; no window gives no pixels.
struct Watched {
    bool window = false;
    Screenshot shot;
    int count = 0;
};

template <typename Count>
Watched watchProgram(Display* display, const char* writable, Count count, int enough, const std::string& name)
{
    Watched watched;
    const pid_t child = programtest::startProgram(TREVALO_BINARY, writable);
    if (child < 0)
        return watched;
    const Window window = programtest::waitForWindow(display, child, kBudget);
    watched.window = window != 0;
    const auto deadline = Clock::now() + kBudget;
    while (window && Clock::now() < deadline && waitpid(child, nullptr, WNOHANG) == 0) {
        watched.shot = grab(display, window);
        watched.count = count(watched.shot);
        if (watched.count > enough)
            break;
        std::this_thread::sleep_for(kPoll);
    }
    watched.shot.saveIfRequested(name);
    programtest::closeProgram(display, window, child, kBudget);
    return watched;
}

} // namespace

TEST(SpectrumApplication, DemoSetSixShowsTheGraticuleAndTheRawTrace)
{
    programtest::XConnection x;
    Display* display = x.display;
    ASSERT_NE(display, nullptr) << "no X display";
    storeConfiguration(6, 1, false);
    const char* writable = std::getenv("TREVALO_WRITABLE_PATH");
    ASSERT_NE(writable, nullptr);
    const Watched watched = watchProgram(
        display, writable, [](const Screenshot& shot) { return countInPane(shot, {63, 63, 213}, 24); }, 200,
        "app_demo6_raw_trace");
    const Screenshot& shot = watched.shot;
    const int traced = watched.count;
    ASSERT_TRUE(watched.window) << "the program's window did not appear";
    ASSERT_FALSE(shot.pixels.empty());
    // The graticule: its grey frame along the pane's left edge and its
    // dark major grid lines.
    int frame = 0;
    for (int y = 10; y < shot.height - 85; ++y)
        if (near(shot.at(0, y), {127, 127, 127}, 3) || near(shot.at(1, y), {127, 127, 127}, 3))
            ++frame;
    EXPECT_GT(frame, (shot.height - 95) / 2) << "no graticule frame at the pane's left edge";
    EXPECT_GT(countInPane(shot, {38, 38, 38}, 2), 1000) << "no major grid lines";
    EXPECT_GT(traced, 200) << "the raw trace colour is not in the spectrum pane (" << spectrumEvents(writable)
                           << " sweeps recorded)";
}

// A demo accessory that reports access-point lists: with no trace drawn,
// the grey curves and names of the networks (information display on, none
// chosen) stand over the empty spectrum pane.
TEST(SpectrumApplication, DemoAccessPointListsShowCurvesAndNames)
{
    programtest::XConnection x;
    Display* display = x.display;
    ASSERT_NE(display, nullptr) << "no X display";
    storeConfiguration(2, 0, true);
    const char* writable = std::getenv("TREVALO_WRITABLE_PATH");
    ASSERT_NE(writable, nullptr);
    const Watched watched = watchProgram(
        display, writable, [](const Screenshot& shot) { return countBesideBadge(shot, {96, 96, 96}, 8); }, 400,
        "app_demo_access_points");
    ASSERT_TRUE(watched.window) << "the program's window did not appear";
    EXPECT_GT(watched.count, 400) << "no access-point curves in the spectrum pane";
}

// How many pixels of the split view's lower pane (window rows `top` ..
// `bottom`, left of the colour-limit handles) are strongly coloured, as the
// waterfall's colour map is and the grey graticule, labels and badge are
// not.
int colouredInRows(const Screenshot& shot, int top, int bottom)
{
    int n = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 2; x < shot.width - 40; ++x) {
            const Rgb p = shot.at(x, y);
            if (std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) > 80)
                ++n;
        }
    return n;
}

TEST(SpectrumApplication, DemoSetSixInTheSplitViewShowsTheWaterfallBelow)
{
    programtest::XConnection x;
    Display* display = x.display;
    ASSERT_NE(display, nullptr) << "no X display";
    storeConfiguration(6, 1, false, 2);
    const char* writable = std::getenv("TREVALO_WRITABLE_PATH");
    ASSERT_NE(writable, nullptr);
    const pid_t child = programtest::startProgram(TREVALO_BINARY, writable);
    ASSERT_GE(child, 0);

    const Window window = programtest::waitForWindow(display, child, kBudget);
    Screenshot shot;
    int coloured = 0;
    const auto deadline = Clock::now() + kBudget;
    while (window && Clock::now() < deadline && waitpid(child, nullptr, WNOHANG) == 0) {
        shot = grab(display, window);
        // The lower pane: from the middle of the area above the 75-point
        // strip down to the strip.
        const int middle = (shot.height - 75) / 2;
        coloured = shot.pixels.empty() ? 0 : colouredInRows(shot, middle + 4, shot.height - 79);
        if (coloured > 2000)
            break;
        std::this_thread::sleep_for(kPoll);
    }
    shot.saveIfRequested("app_demo6_split_waterfall");

    programtest::closeProgram(display, window, child, kBudget);

    ASSERT_NE(window, 0u) << "the program's window did not appear";
    EXPECT_GT(coloured, 2000) << "no waterfall colours in the lower pane (" << spectrumEvents(writable)
                              << " sweeps recorded)";
}

TEST(PowerApplication, DemoPowerCapturesShowInTheLiveChannelColour)
{
    programtest::XConnection x;
    ASSERT_NE(x.display, nullptr) << "no X display";
    // The power view of demo model 1, which replays triggered captures;
    // scanning off, so no battery alert covers the pane.
    storeConfiguration(1, 0, false, 0, 0);
    const char* writable = std::getenv("TREVALO_WRITABLE_PATH");
    ASSERT_NE(writable, nullptr);
    // The live channel's colour; more of it than the ground marker alone
    // could make: a trace across the pane.
    const Watched watched = watchProgram(
        x.display, writable, [](const Screenshot& shot) { return countInPane(shot, {0, 255, 0}, 8); }, 1500,
        "app_power_view");
    ASSERT_TRUE(watched.window) << "the program's window did not appear";
    EXPECT_GT(watched.count, 1500) << "no power trace in the live channel's colour";
}
