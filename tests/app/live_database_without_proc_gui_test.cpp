// The real program started where its /proc/self/fd cannot be reached, as
// a sandbox hides it (or a chroot without /proc): the path through the
// data folder's descriptor leads nowhere there, so the live database is
// made by the folder's own path, found to lead to the folder the start
// locked, and the recording goes on as anywhere else.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "CoreTestSupport.h"
#include "TestScratch.h"

// After the headers that Xlib's macros would break.
#include "ProgramDatabase.h"
#include "ProgramWindow.h"

namespace {

constexpr auto kStartBudget = std::chrono::seconds(30);
// How long the demo may take to record its first sweeps.
constexpr auto kDataBudget = std::chrono::seconds(30);
constexpr const char* kSpectrumEvents = "SELECT count(*) FROM EVENTS WHERE event_type = 2;";

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(LiveDatabaseWithoutProc, TheRecordingGoesOnInTheFolderTheStartLocked)
{
    startFromEmptyStore();
    const std::string writable = std::getenv("TREVALO_WRITABLE_PATH");
    const std::string database = writable + "/Trevalo/TEMP/history.db";
    const std::string folder = testsupport::testFolder("app");
    programtest::StartOptions options;
    options.errorsPath = folder + "errors.txt";
    options.withoutDescriptorFolder = true;
    programtest::XConnection x;
    ASSERT_NE(x.display, nullptr) << "no X display";
    programtest::ProgramProcess program;
    program.pid = programtest::startProgram(TREVALO_BINARY, writable, options);
    ASSERT_GT(program.pid, 0);
    const Window window = programtest::waitForWindow(x.display, program.pid, kStartBudget);
    ASSERT_NE(window, 0u) << "the program's window did not appear";
    // It runs with its descriptors' folder covered, as asked.
    EXPECT_NE(readFile("/proc/" + std::to_string(program.pid) + "/mountinfo")
                  .find(" /proc/" + std::to_string(program.pid) + "/fd "),
              std::string::npos)
        << "the program sees its /proc/self/fd";

    ASSERT_GT(programtest::waitForRows(database, kSpectrumEvents, kDataBudget), 0) << "nothing is recorded";
    const int recorded = programtest::countRows(database, kSpectrumEvents);
    const auto deadline = programtest::Clock::now() + kDataBudget;
    while (programtest::countRows(database, kSpectrumEvents) <= recorded && programtest::Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_GT(programtest::countRows(database, kSpectrumEvents), recorded) << "the recording stopped";

    EXPECT_EQ(programtest::exitAfterClose(x.display, window, program, programtest::kCloseBudget), 0);
    const std::string errors = readFile(options.errorsPath);
    EXPECT_EQ(errors.find("cannot create the live capture database"), std::string::npos) << errors;
}

} // namespace
