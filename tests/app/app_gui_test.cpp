// Starts the real program on the test's X display, checks its window and
// what it stored, and closes it the way a user closes a window: the window
// manager's delete request (WM_DELETE_WINDOW), sent straight to the window.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>

#include "cocos2d.h"
#include "CoreTestSupport.h"

// After the headers that Xlib's macros would break.
#include <X11/Xutil.h>

#include "ProgramWindow.h"

namespace {

// Wall-clock budget for start-up and for shutdown (each).
constexpr auto kBudget = std::chrono::seconds(30);

TEST(ApplicationWindow, OpensAt960By640StoresSlotZeroAndClosesCleanly)
{
    programtest::XConnection x;
    Display* display = x.display;
    ASSERT_NE(display, nullptr) << "no X display";

    // The program writes its key-value store into this test's writable
    // folder, which starts without one.
    startFromEmptyStore();
    programtest::ProgramProcess child;
    const Window window = programtest::startWithWindow(display, TREVALO_BINARY, std::getenv("TREVALO_WRITABLE_PATH"),
                                                       child, kBudget);
    ASSERT_NE(window, 0u) << "the program's window did not appear";

    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(display, window, &attributes));
    EXPECT_EQ(attributes.width, 960);
    EXPECT_EQ(attributes.height, 640);
    XSizeHints hints{};
    long supplied = 0;
    if (XGetWMNormalHints(display, window, &hints, &supplied) && (hints.flags & PMaxSize)) {
        EXPECT_GT(hints.max_width, 960) << "the window is not resizable";
    }

    EXPECT_EQ(programtest::exitAfterClose(display, window, child, kBudget), 0)
        << "the program did not end cleanly after the window was closed";

    // Start-up reset and saved every slot of the empty store, slot 0 included.
    cocos2d::UserDefault::destroyInstance();
    cocos2d::UserDefault* store = cocos2d::UserDefault::getInstance();
    EXPECT_EQ(store->getIntegerForKey("config0.app_version", -1), 11);
    EXPECT_EQ(store->getIntegerForKey("config0.version", -1), 7);
    EXPECT_EQ(store->getDataForKey("config0.spectrum_settings").getSize(), 100u);
    EXPECT_EQ(store->getIntegerForKey("config3.app_version", -1), 11);
    EXPECT_EQ(store->getStringForKey("UUID", "").size(), 32u);
}

// Temporary files that a program ended midway left in the data folder (a
// capture save with its journal, a report, a screenshot, the report
// preview's screenshot) and in its TEMP folder (the copy of a capture being
// opened, with its log and index) are gone once the program has started;
// files of the user's that merely look alike stay.
TEST(ApplicationWindow, LeftoverTemporariesLeaveTheDataFolderAtStart)
{
    programtest::XConnection x;
    Display* display = x.display;
    ASSERT_NE(display, nullptr) << "no X display";
    startFromEmptyStore();
    const std::string writable = std::getenv("TREVALO_WRITABLE_PATH");
    const std::filesystem::path folder = std::filesystem::path(writable) / "Trevalo";
    std::filesystem::create_directories(folder / "TEMP");
    const char* const leftovers[] = {".capture-save-AbC123", ".capture-save-AbC123-journal", ".capture-save-Zz9yY8-wal",
                                     ".report-x1Y2z3", ".Screenshot 2024-05-01 10.00.00.png.4242.7.part",
                                     ".Screenshot 2024-05-01 10.00.01.png.4242.8.part.part4242", "__TMP.png",
                                     "TEMP/.replay-Qw3Er5", "TEMP/.replay-Qw3Er5-wal", "TEMP/.replay-Qw3Er5-shm"};
    const char* const kept[] = {"site.db", ".capture-save-notes", ".capture-save-AbC123.bak", ".report-x1Y2z3.pdf",
                                "notes.part", ".draft.part", "notes.part4242", "__TMP.png.bak", "TEMP/.replay-notes"};
    for (const char* name : leftovers)
        std::ofstream(folder / name) << "left over";
    for (const char* name : kept)
        std::ofstream(folder / name) << "the user's";
    std::filesystem::create_directory(folder / ".report-abcdef");
    std::filesystem::create_symlink("site.db", folder / ".capture-save-Lnk123");

    programtest::ProgramProcess child;
    const Window window = programtest::startWithWindow(display, TREVALO_BINARY, writable.c_str(), child, kBudget);
    ASSERT_NE(window, 0u) << "the program's window did not appear";
    for (const char* name : leftovers)
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(folder / name))) << name;
    for (const char* name : kept)
        EXPECT_TRUE(std::filesystem::exists(folder / name)) << name;
    EXPECT_TRUE(std::filesystem::is_directory(folder / ".report-abcdef"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder / ".capture-save-Lnk123"));
    programtest::closeProgram(display, window, child.pid, kBudget);
    child.pid = -1;
}

// A FIFO where the settings file should be: the program starts with the
// default settings instead of waiting for a writer, and closing saves them
// into a regular file there.
TEST(ApplicationWindow, ASettingsFileThatIsAFifoIsNotWaitedFor)
{
    programtest::XConnection x;
    Display* display = x.display;
    ASSERT_NE(display, nullptr) << "no X display";
    startFromEmptyStore();
    cocos2d::UserDefault::destroyInstance();
    const std::string path = cocos2d::UserDefault::getXMLFilePath();
    std::remove(path.c_str());
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);

    programtest::ProgramProcess child;
    const Window window = programtest::startWithWindow(display, TREVALO_BINARY, std::getenv("TREVALO_WRITABLE_PATH"),
                                                       child, kBudget);
    ASSERT_NE(window, 0u) << "the program's window did not appear";
    EXPECT_EQ(programtest::exitAfterClose(display, window, child, kBudget), 0);

    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(cocos2d::UserDefault::getInstance()->getIntegerForKey("config0.app_version", -1), 11);
}

} // namespace
