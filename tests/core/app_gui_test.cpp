// Starts the real program on the test's X display, checks its window and
// what it stored, and closes it the way a user closes a window: the window
// manager's delete request (WM_DELETE_WINDOW), sent straight to the window.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cocos2d.h"
#include "support/CoreTestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;
// Wall-clock budget for start-up and for shutdown (each).
constexpr auto kBudget = std::chrono::seconds(30);
constexpr auto kPoll = std::chrono::milliseconds(50);

// The process that owns a window (_NET_WM_PID), 0 when it does not say.
pid_t windowPid(Display* display, Window window)
{
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type;
    int format;
    unsigned long count, remaining;
    unsigned char* data = nullptr;
    pid_t pid = 0;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &remaining,
                           &data) == Success &&
        data) {
        if (format == 32 && count == 1)
            pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
        XFree(data);
    }
    return pid;
}

// The window titled `title` that belongs to process `pid` (other tests may
// show windows of the same title on the same display).
Window findWindow(Display* display, Window parent, const char* title, pid_t pid)
{
    Window root, parentOut;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, parent, &root, &parentOut, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name) {
            if (std::strcmp(name, title) == 0 && windowPid(display, children[i]) == pid)
                found = children[i];
            XFree(name);
        }
        if (!found)
            found = findWindow(display, children[i], title, pid);
    }
    if (children)
        XFree(children);
    return found;
}

void requestClose(Display* display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

// Waits for the child within the budget; -1 when it did not end.
int waitForExit(pid_t child, Clock::time_point deadline)
{
    int status = 0;
    while (Clock::now() < deadline) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(kPoll);
    }
    return -1;
}

TEST(ApplicationWindow, OpensAt960By640StoresSlotZeroAndClosesCleanly)
{
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "no X display";

    // The program writes its key-value store into this test's writable
    // folder, which starts without one.
    startFromEmptyStore();
    const char* writable = std::getenv("TREVALO_WRITABLE_PATH");
    ASSERT_NE(writable, nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("TREVALO_WRITABLE_PATH", writable, 1);
        execl(TREVALO_BINARY, TREVALO_BINARY, static_cast<char*>(nullptr));
        _exit(127);
    }

    Window window = 0;
    const auto startDeadline = Clock::now() + kBudget;
    while (!window && Clock::now() < startDeadline) {
        int status;
        if (waitpid(child, &status, WNOHANG) == child)
            break;
        window = findWindow(display, DefaultRootWindow(display), "Veltrana Lite", child);
        if (!window)
            std::this_thread::sleep_for(kPoll);
    }
    if (!window) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        XCloseDisplay(display);
        FAIL() << "the program's window did not appear";
    }

    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(display, window, &attributes));
    EXPECT_EQ(attributes.width, 960);
    EXPECT_EQ(attributes.height, 640);
    XSizeHints hints{};
    long supplied = 0;
    if (XGetWMNormalHints(display, window, &hints, &supplied) && (hints.flags & PMaxSize)) {
        EXPECT_GT(hints.max_width, 960) << "the window is not resizable";
    }

    requestClose(display, window);
    const int exitCode = waitForExit(child, Clock::now() + kBudget);
    if (exitCode == -1) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    XCloseDisplay(display);
    EXPECT_EQ(exitCode, 0) << "the program did not end cleanly after the window was closed";

    // Start-up reset and saved every slot of the empty store, slot 0 included.
    cocos2d::UserDefault::destroyInstance();
    cocos2d::UserDefault* store = cocos2d::UserDefault::getInstance();
    EXPECT_EQ(store->getIntegerForKey("config0.app_version", -1), 11);
    EXPECT_EQ(store->getIntegerForKey("config0.version", -1), 7);
    EXPECT_EQ(store->getDataForKey("config0.spectrum_settings").getSize(), 100u);
    EXPECT_EQ(store->getIntegerForKey("config3.app_version", -1), 11);
    EXPECT_EQ(store->getStringForKey("UUID", "").size(), 32u);
}

} // namespace
