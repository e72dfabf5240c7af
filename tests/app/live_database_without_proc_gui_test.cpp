// The real program started where its /proc/self/fd cannot be reached, as
// a sandbox hides it, or without any /proc, as in a chroot: the path
// through the data folder's descriptor leads nowhere there, so the live
// database is made by the folder's own path, found to lead to the folder
// the start locked, and the recording goes on as anywhere else. Without
// /proc, /proc/self/exe does not tell the program where it is either: it
// finds its resources beside itself as it was started.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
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

// The demo's sweeps reach the live database at `database`, and more of
// them a little later.
void expectRecordingGoesOn(const std::string& database, const std::string& errorsPath)
{
    ASSERT_GT(programtest::waitForRows(database, kSpectrumEvents, kDataBudget), 0)
        << "nothing is recorded: " << readFile(errorsPath);
    const int recorded = programtest::countRows(database, kSpectrumEvents);
    const auto deadline = programtest::Clock::now() + kDataBudget;
    while (programtest::countRows(database, kSpectrumEvents) <= recorded && programtest::Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_GT(programtest::countRows(database, kSpectrumEvents), recorded) << "the recording stopped";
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
    const Window window =
        programtest::startWithWindow(x.display, TREVALO_BINARY, writable.c_str(), program, kStartBudget, options);
    ASSERT_NE(window, 0u) << "the program's window did not appear";
    // It runs with its descriptors' folder covered, as asked.
    EXPECT_NE(readFile("/proc/" + std::to_string(program.pid) + "/mountinfo")
                  .find(" /proc/" + std::to_string(program.pid) + "/fd "),
              std::string::npos)
        << "the program sees its /proc/self/fd";

    expectRecordingGoesOn(database, options.errorsPath);

    EXPECT_EQ(programtest::exitAfterClose(x.display, window, program, programtest::kCloseBudget), 0);
    const std::string errors = readFile(options.errorsPath);
    EXPECT_EQ(errors.find("cannot create the live capture database"), std::string::npos) << errors;
}


// How a user starts the program in a chroot or a sandbox without /proc,
// where nothing sets TREVALO_RESOURCE_ROOT: from some folder, by some
// command. `folder` and `command` are made from the binary's folder and
// the test's own folder.
struct StartWithoutProc {
    const char* name;
    std::string (*folder)(const std::string& programFolder, const std::string& testFolder);
    std::string (*command)(const std::string& programFolder, const std::string& testFolder);
};

std::string parentOf(const std::string& folder)
{
    return std::filesystem::path(folder).parent_path().string();
}

std::string nameOf(const std::string& folder)
{
    return std::filesystem::path(folder).filename().string();
}

const StartWithoutProc kStartsWithoutProc[] = {
    // "./trevalo" in its own folder: the resources are not looked for
    // again under a relative root.
    {"InItsFolderByARelativePath", [](const std::string& program, const std::string&) { return program; },
     [](const std::string&, const std::string&) { return std::string("./trevalo"); }},
    // By its full path from a folder that holds no resources.
    {"ElsewhereByItsFullPath", [](const std::string&, const std::string& test) { return test; },
     [](const std::string& program, const std::string&) { return program + "/trevalo"; }},
    // By a path relative to the folder it was started in.
    {"FromTheFolderAboveByARelativePath", [](const std::string& program, const std::string&) { return parentOf(program); },
     [](const std::string& program, const std::string&) { return nameOf(program) + "/trevalo"; }},
    // By name, found on PATH through a link to it in another folder.
    {"ByNameThroughALinkOnPath", [](const std::string&, const std::string& test) { return test; },
     [](const std::string&, const std::string&) { return std::string("trevalo"); }},
};

// Whether a process's mount table (its /proc/<pid>/mountinfo) has a tmpfs
// mounted on /proc, over the real one.
bool procCovered(const std::string& mountinfo)
{
    std::istringstream lines(mountinfo);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string id, parent, device, root, mountPoint;
        fields >> id >> parent >> device >> root >> mountPoint;
        const std::size_t separator = line.find(" - ");
        if (mountPoint == "/proc" && separator != std::string::npos && line.compare(separator, 9, " - tmpfs ") == 0)
            return true;
    }
    return false;
}

class StartWithoutProcTest : public ::testing::TestWithParam<StartWithoutProc> {};

TEST_P(StartWithoutProcTest, FindsItsResourcesRecordsAndCloses)
{
    startFromEmptyStore();
    const std::string writable = std::getenv("TREVALO_WRITABLE_PATH");
    const std::string database = writable + "/Trevalo/TEMP/history.db";
    const std::string folder = testsupport::testFolder("app");
    const std::string programFolder = parentOf(TREVALO_BINARY);
    const std::string links = folder + "/bin";
    std::filesystem::create_directories(links);
    std::filesystem::create_symlink(TREVALO_BINARY, links + "/trevalo");
    const char* path = std::getenv("PATH");

    programtest::StartOptions options;
    options.errorsPath = folder + "/errors.txt";
    options.withoutProc = true;
    options.workingDirectory = GetParam().folder(programFolder, folder);
    options.command = GetParam().command(programFolder, folder);
    options.unsetVariables = {"TREVALO_RESOURCE_ROOT"};
    options.environment = {{"PATH", links + ":" + (path ? path : "/usr/bin:/bin")}};
    // Nothing in the folder it starts in is found by chance.
    ASSERT_FALSE(std::filesystem::exists(options.workingDirectory + "/res"));
    programtest::XConnection x;
    ASSERT_NE(x.display, nullptr) << "no X display";
    programtest::ProgramProcess program;
    const Window window =
        programtest::startWithWindow(x.display, TREVALO_BINARY, writable.c_str(), program, kStartBudget, options);
    ASSERT_NE(window, 0u) << "the program's window did not appear: " << readFile(options.errorsPath);
    // It runs with all of /proc covered, as asked.
    EXPECT_TRUE(procCovered(readFile("/proc/" + std::to_string(program.pid) + "/mountinfo")));

    expectRecordingGoesOn(database, options.errorsPath);

    EXPECT_EQ(programtest::exitAfterClose(x.display, window, program, programtest::kCloseBudget), 0);
    const std::string errors = readFile(options.errorsPath);
    EXPECT_EQ(errors.find("cannot"), std::string::npos) << errors;
}

INSTANTIATE_TEST_SUITE_P(Starts, StartWithoutProcTest, ::testing::ValuesIn(kStartsWithoutProc),
                         [](const ::testing::TestParamInfo<StartWithoutProc>& info) { return info.param.name; });

} // namespace
