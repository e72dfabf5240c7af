// One program per data folder: the real program runs and records, and
// further starts on the same writable folder (the settings file and the
// data folder), with and without a display, tell the user that the folder
// is in use and end without changing anything in it, whatever was put into
// it or renamed inside it; so do starts on another writable folder whose
// data folder is the running program's through a link, even a link that
// is swapped to it while they start. The running program's recording goes
// on untouched. A program killed outright leaves
// no lock behind, and one closed makes no data folder where the user took
// it away.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <unistd.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "AlertViewLayer.h"
#include "AppConstants.h"
#include "AppDelegate.h"
#include "AppState.h"
#include "CoreTestSupport.h"
#include "Localization.h"
#include "ValueFormat.h"
#include "cocos2d.h"

// After the headers that Xlib's macros would break.
#include "ProgramDatabase.h"
#include "ProgramSettings.h"
#include "ProgramWindow.h"

namespace {

namespace fs = std::filesystem;
using programtest::Clock;

constexpr auto kBudget = std::chrono::seconds(30);
// Longer than a settings change waits before it is saved.
constexpr auto kSettingsRest = std::chrono::seconds(4);
constexpr const char* kSpectrumEvents = "SELECT count(*) FROM EVENTS WHERE event_type = 2;";
// Where a user clicks, in window pixels (y down) of the 960 x 640 window
// in the real-time spectrum: the bar's Settings button, and the Screenshot
// button of the settings menu that opens above it.
constexpr int kSettingsButton[2] = {676, 600};
constexpr int kScreenshotButton[2] = {676, 291};

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every file under `root` but the live database and its companions (in a
// TEMP folder, whatever the data folder was renamed to), with its size,
// modification time and contents.
std::map<std::string, std::string> filesBesideTheLiveDatabase(const fs::path& root)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string relative = fs::relative(entry.path(), root).string();
        if (entry.path().parent_path().filename() == "TEMP" &&
            entry.path().filename().string().rfind("history.db", 0) == 0)
            continue;
        struct stat info {};
        if (::lstat(entry.path().c_str(), &info) != 0)
            continue;
        std::string state = std::to_string(info.st_mode) + " " + std::to_string(info.st_size) + " " +
                            std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
        if (S_ISREG(info.st_mode))
            state += " " + readFile(entry.path());
        files[relative] = state;
    }
    return files;
}

// The names of the files that differ between two looks at the same folder.
std::vector<std::string> changed(const std::map<std::string, std::string>& before,
                                 const std::map<std::string, std::string>& after)
{
    std::vector<std::string> names;
    for (const auto& [name, state] : before) {
        const auto now = after.find(name);
        if (now == after.end() || now->second != state)
            names.push_back(name);
    }
    for (const auto& entry : after)
        if (!before.count(entry.first))
            names.push_back(entry.first);
    return names;
}

// Whether the recording in the database at `path` grows past `recorded`
// events within the budget.
bool growsPast(const std::string& path, int recorded)
{
    const auto deadline = Clock::now() + kBudget;
    while (programtest::countRows(path, kSpectrumEvents) <= recorded && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return programtest::countRows(path, kSpectrumEvents) > recorded;
}

class OneProgramPerDataFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(x.display, nullptr) << "no X display";
        startFromEmptyStore();
        useWritableFolder(std::getenv("TREVALO_WRITABLE_PATH"));
    }

    void useWritableFolder(const std::string& path)
    {
        writable = path;
        folder = writable + "/Trevalo/";
        database = folder + "TEMP/history.db";
        inUse = "trevalo: a running program uses the settings and the data folder in " + writable + "/;";
    }

    // Starts the first program and waits until it records.
    void startFirst()
    {
        window = programtest::startWithWindow(x.display, TREVALO_BINARY, writable.c_str(), first, kBudget);
        ASSERT_NE(window, 0u) << "the first program's window did not appear";
        ASSERT_GT(programtest::waitForRows(database, kSpectrumEvents, kBudget), 0) << "the first program records nothing";
        waitForSettingsAtRest();
    }

    // The first program saves its settings a few seconds after they change,
    // and the demo changes them as it connects: what a later start finds
    // changed must not be the first program's own save.
    void waitForSettingsAtRest()
    {
        const std::string settings = writable + "/UserDefault.xml";
        auto state = [&settings] {
            struct stat info {};
            if (stat(settings.c_str(), &info) != 0)
                return std::string();
            return std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec) + " " +
                   readFile(settings);
        };
        const auto deadline = Clock::now() + kBudget;
        std::string last = state();
        auto lastChange = Clock::now();
        while (Clock::now() - lastChange < kSettingsRest) {
            ASSERT_LT(Clock::now(), deadline) << "the first program's settings never rest";
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const std::string now = state();
            if (now != last) {
                last = now;
                lastChange = Clock::now();
            }
        }
    }

    // Starts a further program without a display on the writable folder
    // `on` (by default the first program's), its standard error into
    // `errors`: its exit status, -1 when it did not end in time.
    int startWithoutDisplay(const std::string& errors, bool asUser = false, const std::string& on = "")
    {
        programtest::StartOptions options;
        options.withDisplay = false;
        options.asUser = asUser;
        options.errorsPath = errors;
        programtest::ProgramProcess further;
        further.pid = programtest::startProgram(TREVALO_BINARY, on.empty() ? writable : on, options);
        if (further.pid <= 0)
            return -1;
        const int status = programtest::waitForExit(further.pid, kBudget);
        if (status != -1)
            further.pid = -1; // else killed on the way out
        return status;
    }

    // A further start as a user makes it, without a display, on the
    // writable folder `on` (by default the first program's): refused with
    // status 1, saying `said` (by default that the writable folder is in
    // use) on standard error, and nothing changed in the first program's
    // writable folder nor in `on`.
    void expectRefusedChangingNothing(const std::string& on = "", const std::string& said = "")
    {
        const std::string errors = writable + "/../refused.txt";
        const std::string further = on.empty() ? writable : on;
        const auto filesBefore = filesBesideTheLiveDatabase(writable);
        const auto furtherBefore = filesBesideTheLiveDatabase(further);
        // Without root's power over file modes, as a user starts it.
        EXPECT_EQ(startWithoutDisplay(errors, true, further), 1);
        EXPECT_NE(readFile(errors).find(said.empty() ? inUse : said), std::string::npos) << readFile(errors);
        EXPECT_EQ(changed(filesBefore, filesBesideTheLiveDatabase(writable)), std::vector<std::string>());
        EXPECT_EQ(changed(furtherBefore, filesBesideTheLiveDatabase(further)), std::vector<std::string>());
    }

    programtest::XConnection x;
    std::string writable;
    std::string folder;
    std::string database;
    // What a refused start says on standard error.
    std::string inUse;
    programtest::ProgramProcess first;
    Window window = 0;
};

TEST_F(OneProgramPerDataFolder, FurtherStartsSayTheFolderIsInUseAndChangeNothing)
{
    ASSERT_NO_FATAL_FAILURE(startFirst());
    // A save of the running program in progress and its open report
    // preview's screenshot: a later start must not take them for leftovers.
    std::ofstream(folder + ".capture-save-AbC123") << "being written";
    std::ofstream(folder + "__TMP.png") << "shown in the preview";
    const auto filesBefore = filesBesideTheLiveDatabase(writable);
    const int recorded = programtest::countRows(database, kSpectrumEvents);

    // Without a display (a terminal without a desktop, a session's
    // start-up script): standard error only.
    const std::string headlessError = writable + "/../second-without-display.txt";
    const int headlessStatus = startWithoutDisplay(headlessError);
    EXPECT_NE(headlessStatus, -1) << "the second program did not end";
    EXPECT_NE(headlessStatus, 0);
    EXPECT_NE(readFile(headlessError).find(inUse), std::string::npos) << readFile(headlessError);

    // With a display: its own window says so too, and closing it ends the
    // program with the same status.
    const std::string windowError = writable + "/../third-with-window.txt";
    programtest::StartOptions windowed;
    windowed.errorsPath = windowError;
    programtest::ProgramProcess third;
    third.pid = programtest::startProgram(TREVALO_BINARY, writable, windowed);
    const Window thirdWindow = programtest::waitForWindow(x.display, third.pid, kBudget);
    ASSERT_NE(thirdWindow, 0u) << "the third program showed no window";
    EXPECT_NE(readFile(windowError).find(inUse), std::string::npos) << readFile(windowError);
    EXPECT_EQ(programtest::exitAfterClose(x.display, thirdWindow, third, programtest::kCloseBudget), 1);

    // Nothing of the folder or the settings beside it changed, and the
    // first program's recording is the one at the live database's name,
    // still growing.
    EXPECT_EQ(changed(filesBefore, filesBesideTheLiveDatabase(writable)), std::vector<std::string>());
    EXPECT_GE(programtest::countRows(database, kSpectrumEvents), recorded);
    EXPECT_TRUE(growsPast(database, recorded)) << "the first program no longer records";
    EXPECT_EQ(programtest::waitForExit(first.pid, std::chrono::milliseconds(0)), -1) << "the first program ended";

    // Killed outright, the first program leaves the folder free: the next
    // start records into a database of its own.
    kill(first.pid, SIGKILL);
    ASSERT_EQ(programtest::waitForExit(first.pid, kBudget), 128 + SIGKILL);
    first.pid = -1;
    const int killedRecording = programtest::countRows(database, kSpectrumEvents);
    programtest::ProgramProcess next;
    const Window nextWindow = programtest::startWithWindow(x.display, TREVALO_BINARY, writable.c_str(), next, kBudget);
    ASSERT_NE(nextWindow, 0u) << "no start after the kill";
    const auto restarted = Clock::now() + kBudget;
    int count = programtest::countRows(database, kSpectrumEvents);
    while ((count <= 0 || count >= killedRecording) && Clock::now() < restarted) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        count = programtest::countRows(database, kSpectrumEvents);
    }
    EXPECT_GT(count, 0);
    EXPECT_LT(count, killedRecording) << "the start after the kill did not record afresh";
    EXPECT_EQ(programtest::exitAfterClose(x.display, nextWindow, next, programtest::kCloseBudget), 0);
}

// Whatever stands in the data folder, even under the name that earlier
// programs took their lock on (a FIFO, a folder, a link to a file, a
// dangling link, a file that may not be written, one of another user), the
// running program holds the folder, and each further start is refused
// without touching the first's recording.
TEST_F(OneProgramPerDataFolder, NothingPutInTheFolderLetsASecondStartIn)
{
    const std::string name = folder + ".trevalo.lock";
    fs::create_directories(folder);
    ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
    ASSERT_NO_FATAL_FAILURE(startFirst());
    struct stat recording {};
    ASSERT_EQ(::stat(database.c_str(), &recording), 0);
    const int recorded = programtest::countRows(database, kSpectrumEvents);
    const std::string elsewhere = writable + "/../notes.txt";
    std::ofstream(elsewhere) << "the user's notes";

    // Each makes its entry under the name.
    const struct {
        const char* name;
        std::function<bool()> make;
    } cases[] = {
        {"a FIFO", [&] { return ::mkfifo(name.c_str(), 0600) == 0; }},
        {"a folder", [&] { return fs::create_directory(name); }},
        {"a link to a file", [&] { return ::symlink(elsewhere.c_str(), name.c_str()) == 0; }},
        {"a dangling link", [&] { return ::symlink((folder + "gone").c_str(), name.c_str()) == 0; }},
        {"a file that may not be written",
         [&] {
             std::ofstream(name) << "";
             return ::chmod(name.c_str(), 0444) == 0;
         }},
        // Only root can give a file away: for a user the file stays the
        // user's own.
        {"a file of another user",
         [&] {
             std::ofstream(name) << "";
             return ::chmod(name.c_str(), 0600) == 0 &&
                    (::geteuid() != 0 || ::chown(name.c_str(), 65534, 65534) == 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(name);
        ASSERT_TRUE(c.make());
        expectRefusedChangingNothing();
    }

    // The first program's recording is the one at the live database's
    // name, still growing.
    struct stat now {};
    ASSERT_EQ(::stat(database.c_str(), &now), 0);
    EXPECT_EQ(now.st_ino, recording.st_ino) << "the live database was made afresh";
    EXPECT_TRUE(growsPast(database, recorded)) << "the first program no longer records";
    EXPECT_EQ(programtest::exitAfterClose(x.display, window, first, programtest::kCloseBudget), 0);
}

// The window of a start that finds its folder in use, on the running
// program's writable folder or on another whose data folder is the running
// program's through a link: one alert naming the folder in use; its OK ends
// the program, with status 1.
TEST_F(OneProgramPerDataFolder, TheRefusedStartsWindowNamesTheFolder)
{
    ASSERT_NO_FATAL_FAILURE(startFirst());
    const std::string second = fs::path(writable).parent_path().string() + "/second/";
    fs::create_directories(second);
    fs::create_directory_symlink(folder, second + "Trevalo");
    const struct {
        const char* name;
        std::string writable; // the refused start's
        const char* message;
        std::string folder; // named
        std::string said;   // on standard error
    } cases[] = {
        {"the writable folder", writable + "/", "DATA_FOLDER_IN_USE_ALERT_MSG", writable + "/", inUse},
        {"the data folder through a link", second, "DATA_FOLDER_ITSELF_IN_USE_ALERT_MSG", second + "Trevalo/",
         "trevalo: a running program uses the data folder " + second + "Trevalo/;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto filesBefore = filesBesideTheLiveDatabase(writable);
        const auto refusedBefore = filesBesideTheLiveDatabase(c.writable);
        cocos2d::FileUtils::getInstance()->setWritablePath(c.writable);
        cocos2d::Director* director = cocos2d::Director::getInstance();
        {
            AppDelegate app;
            app.initGLContextAttrs();
            testing::internal::CaptureStderr();
            ASSERT_TRUE(app.applicationDidFinishLaunching());
            const std::string error = testing::internal::GetCapturedStderr();
            EXPECT_NE(error.find(c.said), std::string::npos) << error;
            EXPECT_EQ(app.exitStatus(), 1);
            for (int frame = 0; frame < 3; ++frame)
                director->mainLoop(1.0f / 60.0f);
            cocos2d::Scene* scene = director->getRunningScene();
            ASSERT_NE(scene, nullptr);
            AlertViewLayer* alert = nullptr;
            int alerts = 0;
            for (cocos2d::Node* child : scene->getChildren())
                if (auto* found = dynamic_cast<AlertViewLayer*>(child)) {
                    alert = found;
                    ++alerts;
                }
            ASSERT_EQ(alerts, 1);
            EXPECT_EQ(alert->getTitle(), localizedString("DATA_FOLDER_IN_USE_ALERT_TITLE"));
            EXPECT_EQ(alert->getMessage(), formatString(localizedString(c.message).c_str(), c.folder.c_str()));
            EXPECT_FALSE(app.isCloseRequested());
            alert->dismissWithButton(0);
            EXPECT_TRUE(app.isCloseRequested());
            // Minimised and restored on the way: still nothing written.
            app.applicationDidEnterBackground();
            app.applicationWillEnterForeground();
            director->end();
        }
        EXPECT_EQ(changed(filesBefore, filesBesideTheLiveDatabase(writable)), std::vector<std::string>());
        EXPECT_EQ(changed(refusedBefore, filesBesideTheLiveDatabase(c.writable)), std::vector<std::string>());
    }
}

// The data folder renamed, then moved out of the writable folder while the
// program runs, then made again under its own name (as the running
// program's next save or screenshot makes it): at each step a further start
// on the same writable folder is refused and changes nothing, neither the
// settings file beside the folder nor what the folder holds, and the first
// program goes on recording into its database wherever that has gone.
TEST_F(OneProgramPerDataFolder, NoSecondStartWhateverIsRenamedInTheWritableFolder)
{
    ASSERT_NO_FATAL_FAILURE(startFirst());
    const std::string renamed = writable + "/Trevalo renamed/";
    const std::string moved = writable + "/../Trevalo moved/";
    const struct {
        const char* name;
        std::function<void()> change;
        std::string recording; // where the first program's database is now
    } steps[] = {
        {"renamed", [&] { fs::rename(folder, renamed); }, renamed},
        {"moved out of the writable folder", [&] { fs::rename(renamed, moved); }, moved},
        {"made again under its own name", [&] { fs::create_directories(folder + "TEMP"); }, moved},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        expectRefusedChangingNothing();
        const std::string recording = step.recording + "TEMP/history.db";
        EXPECT_TRUE(growsPast(recording, programtest::countRows(recording, kSpectrumEvents)))
            << "the first program no longer records";
    }
    EXPECT_EQ(programtest::exitAfterClose(x.display, window, first, programtest::kCloseBudget), 0);
}

// Another writable folder whose data folder is, through a link, the one
// the running program uses: where it stands, renamed (where the running
// program's recording went), and the one the running program made again
// under its own name to put a screenshot in. A start on that writable
// folder is refused at each step, naming the data folder, and changes
// nothing in either writable folder; the first program's live database is
// the same file, still growing, and its save in progress is untouched.
TEST_F(OneProgramPerDataFolder, NoSecondStartThroughALinkToADataFolderInUse)
{
    // The real-time spectrum, where the settings menu's Screenshot is.
    programtest::storeConfiguration([](AppState& app) {
        app.common_settings.display_mode = 1;
        app.spectrum_settings.paneLayout = 0;
        app.demo.demoModel = 6;
    });
    ASSERT_NO_FATAL_FAILURE(startFirst());
    // A save of the running program in progress: a start that got in would
    // take it for a leftover and remove it.
    std::ofstream(folder + ".capture-save-AbC123") << "being written";
    struct stat recording {};
    ASSERT_EQ(::stat(database.c_str(), &recording), 0);
    const std::string second = fs::path(writable).parent_path().string() + "/second";
    fs::create_directories(second);
    const std::string link = second + "/Trevalo";
    const std::string renamed = writable + "/Trevalo renamed/";
    const std::string dataFolderInUse = "trevalo: a running program uses the data folder " + link + "/;";
    auto takeScreenshot = [&] {
        programtest::click(x.display, window, kSettingsButton[0], kSettingsButton[1]);
        // The menu's half-second fade in.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        programtest::click(x.display, window, kScreenshotButton[0], kScreenshotButton[1]);
        const auto deadline = Clock::now() + kBudget;
        auto screenshots = [&] {
            std::error_code error;
            int count = 0;
            for (const auto& entry : fs::directory_iterator(folder, error))
                count += entry.path().extension() == ".png" && entry.path().filename().string()[0] != '.';
            return count;
        };
        while (screenshots() == 0 && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_EQ(screenshots(), 1) << "no screenshot in the data folder made again";
    };
    const struct {
        const char* name;
        std::function<void()> change;
        std::string linked;    // where the link leads
        std::string recording; // where the first program's database is now
    } steps[] = {
        {"where it stands", [] {}, folder, folder},
        {"renamed", [&] { fs::rename(folder, renamed); }, renamed, renamed},
        {"made again by the program", takeScreenshot, folder, renamed},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_NO_FATAL_FAILURE(step.change());
        fs::remove(link);
        fs::create_directory_symlink(step.linked, link);
        expectRefusedChangingNothing(second, dataFolderInUse);
        const std::string now = step.recording + "TEMP/history.db";
        struct stat live {};
        ASSERT_EQ(::stat(now.c_str(), &live), 0);
        EXPECT_EQ(live.st_ino, recording.st_ino) << "the live database was made afresh";
        EXPECT_TRUE(growsPast(now, programtest::countRows(now, kSpectrumEvents)))
            << "the first program no longer records";
    }
    EXPECT_EQ(programtest::exitAfterClose(x.display, window, first, programtest::kCloseBudget), 0);
}

// Another writable folder whose data folder is a link that another process
// swaps, without pause, between a folder of its own and the running
// program's data folder: each of many starts on it finds one or the other
// when it locks its data folder, and a start that locked its own goes on
// in that one (its leftovers removed, its live database made there)
// wherever the link leads meanwhile. Nothing of the running program's is
// touched: its live database is the same file, still growing, and its save
// in progress, its settings and every other file are as they were.
TEST_F(OneProgramPerDataFolder, ALinkSwappedDuringStartsLeadsNoStartIntoTheRunningProgramsFolder)
{
    ASSERT_NO_FATAL_FAILURE(startFirst());
    std::ofstream(folder + ".capture-save-AbC123") << "being written";
    struct stat recording {};
    ASSERT_EQ(::stat(database.c_str(), &recording), 0);
    const int recorded = programtest::countRows(database, kSpectrumEvents);
    const auto filesBefore = filesBesideTheLiveDatabase(writable);

    const std::string parent = fs::path(writable).parent_path().string();
    const std::string second = parent + "/swapped/";
    const std::string own = parent + "/swapped-own/";
    fs::create_directories(second);
    fs::create_directories(own);
    // Two links made in turn and renamed over the data folder's name, which
    // each rename replaces in one step: the name is always a link, to one
    // folder or the other.
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        const std::string link = second + "Trevalo";
        const std::string next = parent + "/next-link";
        for (bool toRunning = false; !stop.load(); toRunning = !toRunning) {
            ::symlink((toRunning ? folder : own).c_str(), next.c_str());
            ::rename(next.c_str(), link.c_str());
        }
    });
    const std::string errors = parent + "/swapped-start.txt";
    for (int start = 0; start < 40; ++start)
        EXPECT_NE(startWithoutDisplay(errors, false, second), -1) << "a start on the swapped link did not end";
    stop = true;
    swapper.join();

    // Some start locked its own folder and made its live database there.
    EXPECT_TRUE(fs::exists(own + "TEMP/history.db"));
    struct stat now {};
    ASSERT_EQ(::stat(database.c_str(), &now), 0);
    EXPECT_EQ(now.st_ino, recording.st_ino) << "the live database was made afresh";
    EXPECT_EQ(changed(filesBefore, filesBesideTheLiveDatabase(writable)), std::vector<std::string>());
    EXPECT_TRUE(growsPast(database, recorded)) << "the first program no longer records";
    EXPECT_EQ(programtest::exitAfterClose(x.display, window, first, programtest::kCloseBudget), 0);
}

// Closing the program removes the report preview's screenshot from the data
// folder where that folder is, and makes no data folder where it is not:
// one renamed while the program ran is not made again, empty, at its old
// name.
TEST_F(OneProgramPerDataFolder, ClosingMakesNoDataFolderAgain)
{
    const std::string base = writable;
    const struct {
        const char* name;
        bool renamed;
    } cases[] = {{"left in place", false}, {"renamed", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        useWritableFolder(base + "/" + (c.renamed ? "renamed" : "in-place"));
        ASSERT_NO_FATAL_FAILURE(startFirst());
        // As an open report preview leaves it.
        std::ofstream(folder + AppConstants::kTemporaryImageName) << "shown in the preview";
        const std::string renamed = writable + "/Trevalo renamed/";
        if (c.renamed)
            fs::rename(folder, renamed);
        const std::string now = c.renamed ? renamed : folder;

        EXPECT_EQ(programtest::exitAfterClose(x.display, window, first, programtest::kCloseBudget), 0);
        EXPECT_EQ(fs::exists(folder), !c.renamed);
        EXPECT_TRUE(fs::exists(now + "TEMP/history.db"));
        // The screenshot goes with the folder's name: a renamed folder keeps
        // it, as it keeps everything else the program wrote there.
        EXPECT_EQ(fs::exists(now + AppConstants::kTemporaryImageName), c.renamed);
    }
}

} // namespace
