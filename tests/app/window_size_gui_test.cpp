// The real program on a virtual screen of its own, as small as an old
// laptop's: its window starts within the screen, tells the window manager
// how small it may be made, and grows back to that size when something
// without a window manager's rules makes it smaller.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "AppConstants.h"
#include "CoreTestSupport.h"
#include "PrivateDisplay.h"

// After the headers that Xlib's macros would break.
#include <X11/Xutil.h>

#include "ProgramWindow.h"

namespace {

constexpr auto kBudget = std::chrono::seconds(30);

// DISPLAY names `display` while it lives, for the test and the program it
// starts.
class DisplayVariable {
public:
    explicit DisplayVariable(const std::string& display)
    {
        if (const char* old = std::getenv("DISPLAY"))
            _old = old;
        setenv("DISPLAY", display.c_str(), 1);
    }
    ~DisplayVariable()
    {
        if (_old.empty())
            unsetenv("DISPLAY");
        else
            setenv("DISPLAY", _old.c_str(), 1);
    }
    DisplayVariable(const DisplayVariable&) = delete;
    DisplayVariable& operator=(const DisplayVariable&) = delete;

private:
    std::string _old;
};

XWindowAttributes sizeOf(Display* display, Window window)
{
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    return attributes;
}

TEST(ApplicationWindow, StartsWithinAnEightHundredBySixHundredScreenAndKeepsItsMinimumSize)
{
    // A virtual screen with no window manager.
    programtest::PrivateDisplay screen(800, 600);
    ASSERT_FALSE(screen.name().empty()) << "no virtual screen of our own (Xvfb)";
    DisplayVariable use(screen.name());
    programtest::XConnection x;
    Display* display = x.display;
    ASSERT_NE(display, nullptr);

    startFromEmptyStore();
    programtest::ProgramProcess child;
    const Window window = programtest::startWithWindow(display, TREVALO_BINARY, std::getenv("TREVALO_WRITABLE_PATH"),
                                                       child, kBudget);
    ASSERT_NE(window, 0u) << "the program's window did not appear";

    // It is made, sized and then shown.
    XWindowAttributes attributes = sizeOf(display, window);
    for (auto until = programtest::Clock::now() + kBudget;
         attributes.map_state != IsViewable && programtest::Clock::now() < until; attributes = sizeOf(display, window))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(attributes.map_state, IsViewable) << "the window was never shown";
    const int minWidth = static_cast<int>(AppConstants::kMinimumWindowWidth);
    const int minHeight = static_cast<int>(AppConstants::kMinimumWindowHeight);
    EXPECT_EQ(attributes.width, 800);
    EXPECT_EQ(attributes.height, 600);
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(display, window, &hints, &supplied));
    ASSERT_TRUE(hints.flags & PMinSize) << "the window manager is not told the smallest size";
    EXPECT_EQ(hints.min_width, minWidth);
    EXPECT_EQ(hints.min_height, minHeight);

    // Made smaller from outside, the window grows back to its minimum.
    XResizeWindow(display, window, 480, 320);
    XSync(display, False);
    const auto deadline = programtest::Clock::now() + std::chrono::seconds(10);
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        attributes = sizeOf(display, window);
    } while ((attributes.width != minWidth || attributes.height != minHeight) &&
             programtest::Clock::now() < deadline);
    EXPECT_EQ(attributes.width, minWidth);
    EXPECT_EQ(attributes.height, minHeight);

    EXPECT_EQ(programtest::exitAfterClose(display, window, child, kBudget), 0);
}

} // namespace
