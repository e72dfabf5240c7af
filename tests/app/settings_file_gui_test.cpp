// The real program and its settings file, as a user meets them: a setting
// changed through the menus survives a kill a few seconds later; a damaged
// or unreadable file is set aside, not lost, and so is one edited by hand
// while the program runs, even in the second of the program's own save on
// a file system whose times tick once a second; a file far larger than any
// the program writes is set aside unread, and a link as a copy of what it
// held, said once, its target never written; a FIFO or a link under the
// store's temporary names neither holds up the start nor is written
// through; a start writes the file once at most, syncing nothing of it on
// the main thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tinyxml2.h>

#include "AppState.h"
#include "BytesRead.h"
#include "CoarseClockFolder.h"
#include "CoreTestSupport.h"
#include "HandEdit.h"
#include "SettingsCodec.h"
#include "TestScratch.h"
#include "cocos2d/UserDefault.h"

// After the headers that Xlib's macros would break.
#include "ProgramSettings.h"
#include "ProgramTrace.h"
#include "ProgramWindow.h"

namespace fs = std::filesystem;

namespace {

using programtest::Clock;
using programtest::TracedCall;
using programtest::callsTraced;
using programtest::quoted;

constexpr auto kBudget = std::chrono::seconds(30);

// Where a user clicks, in window pixels (y down) of the 960 x 640 window:
// the bar's Cursors button, the On and Off buttons in the top row of the
// cursors menu that opens above it, and a point of the backdrop away from
// every menu, which closes the menu.
constexpr int kCursorsButton[2] = {163, 600};
constexpr int kCursorsOn[2] = {287, 417};
constexpr int kCursorsOff[2] = {100, 417};
constexpr int kBackdrop[2] = {700, 200};

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A value of the settings file as it stands on disk, read without the
// store (whose first use in this process would clean the folder the
// program is writing in); "" when the file, or the key, is not there.
std::string storedValue(const std::string& key)
{
    const std::string text = readFile(cocos2d::UserDefault::getXMLFilePath());
    tinyxml2::XMLDocument document;
    if (document.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS)
        return "";
    const tinyxml2::XMLElement* root = document.FirstChildElement("userDefaultRoot");
    for (const tinyxml2::XMLElement* entry = root ? root->FirstChildElement("entry") : nullptr; entry;
         entry = entry->NextSiblingElement("entry")) {
        const char* name = entry->Attribute("key");
        if (!name || key != name)
            continue;
        std::string value = entry->GetText() ? entry->GetText() : "";
        if (entry->BoolAttribute("base64", false)) {
            std::string bytes;
            cocos2d::UserDefault::decodeBase64(value, &bytes);
            value = bytes;
        }
        return value;
    }
    return "";
}

// Whether slot 0 of the file on disk has the cursors on.
bool storedCursorsOn()
{
    // A binary value is stored as its base64 text.
    std::string value;
    cocos2d::UserDefault::decodeBase64(storedValue("config0.cursors"), &value);
    CursorSettings cursors;
    return SettingsCodec::decodeCursors(SettingsCodec::Bytes(value.begin(), value.end()),
                                        AppState::kSettingsLayoutVersion, cursors) &&
           cursors.on != 0;
}

// The files beside the settings file whose names begin with its name.
std::vector<std::string> besideTheSettingsFile()
{
    const fs::path file = cocos2d::UserDefault::getXMLFilePath();
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(file.parent_path()))
        if (entry.path() != file && entry.path().filename().string().rfind(file.filename().string(), 0) == 0)
            names.push_back(entry.path().filename().string());
    return names;
}

class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(x.display, nullptr) << "no X display";
        startFromEmptyStore();
        writable = std::getenv("TREVALO_WRITABLE_PATH");
        errors = testsupport::testFolder("app") + "errors.txt";
    }
    void TearDown() override { cocos2d::UserDefault::destroyInstance(); }

    // Starts the program, its standard error into `errors`, and waits for
    // its window.
    Window start(bool asUser = false)
    {
        programtest::StartOptions options;
        options.errorsPath = errors;
        options.asUser = asUser;
        child.pid = programtest::startProgram(TREVALO_BINARY, writable, options);
        return child.pid > 0 ? programtest::waitForWindow(x.display, child.pid, kBudget) : 0;
    }

    // Starts the program on settings whose slot 1 is named "Pier two",
    // nothing beside the file, and waits for its window and a moment more.
    Window startWithSlotOneNamed()
    {
        const fs::path path = cocos2d::UserDefault::getXMLFilePath();
        for (const std::string& name : besideTheSettingsFile())
            fs::remove(path.parent_path() / name);
        programtest::storeConfiguration([](AppState&) {});
        {
            cocos2d::UserDefault* store = cocos2d::UserDefault::getInstance();
            store->setStringForKey("config1.account_name", "Pier two");
            cocos2d::UserDefault::destroyInstance();
        }
        const Window window = start();
        if (window)
            std::this_thread::sleep_for(std::chrono::seconds(2));
        return window;
    }

    // Cursors -> On through the menus, as a user taps them: whether the
    // file on disk has them on within 10 s.
    bool turnCursorsOnAndWaitForTheSave(Window window)
    {
        programtest::click(x.display, window, kCursorsButton[0], kCursorsButton[1]);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        programtest::click(x.display, window, kCursorsOn[0], kCursorsOn[1]);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        programtest::click(x.display, window, kBackdrop[0], kBackdrop[1]);
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (!storedCursorsOn() && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return storedCursorsOn();
    }

    programtest::XConnection x;
    programtest::ProgramProcess child;
    std::string writable;
    std::string errors;
};

// Cursors → On through the menus, as a user taps them; a few seconds later
// the program is killed (a crash, a power cut). Started again, it shows the
// cursors on.
TEST_F(SettingsFile, AMenuChangeSurvivesAKillAFewSecondsLater)
{
    const Window window = start();
    ASSERT_NE(window, 0u) << "the program's window did not appear";
    std::this_thread::sleep_for(std::chrono::seconds(2));
    ASSERT_FALSE(storedCursorsOn());
    // Saved within a few seconds, with the program still running.
    EXPECT_TRUE(turnCursorsOnAndWaitForTheSave(window)) << "slot 0 was not saved within 10 s of the change";
    ASSERT_EQ(::kill(child.pid, SIGKILL), 0);
    EXPECT_EQ(programtest::waitForExit(child.pid, kBudget), 128 + SIGKILL);
    child.pid = -1;

    // The next start loads slot 0 with the cursors on: closing it writes
    // back what it holds.
    const Window again = start();
    ASSERT_NE(again, 0u) << "the program's window did not appear again";
    EXPECT_EQ(programtest::exitAfterClose(x.display, again, child, kBudget), 0);
    EXPECT_TRUE(storedCursorsOn());
}

// The settings file edited by hand while the program runs, in place, the
// same size, its modification time put back; then Cursors -> On through
// the menus. The program's next save sets the edited file aside whole under
// a name that says so, says so once on standard error, and writes its own
// settings; the next start reads what the program wrote.
TEST_F(SettingsFile, AFileEditedWhileTheProgramRunsIsSetAsideBeforeTheNextSave)
{
    const std::string path = cocos2d::UserDefault::getXMLFilePath();
    const Window window = startWithSlotOneNamed();
    ASSERT_NE(window, 0u) << "the program's window did not appear";

    const std::string edited = testsupport::editInPlaceKeepingItsTimes(path, ">Pier two<", ">Pier 2wo<");
    ASSERT_NE(edited, "");

    ASSERT_TRUE(turnCursorsOnAndWaitForTheSave(window)) << "slot 0 was not saved within 10 s of the change";
    EXPECT_EQ(storedValue("config1.account_name"), "Pier two");
    const std::vector<std::string> beside = besideTheSettingsFile();
    ASSERT_EQ(beside.size(), 1u);
    EXPECT_TRUE(std::regex_match(beside[0], std::regex(R"(UserDefault\.xml\.changed-\d{8}-\d{6})"))) << beside[0];
    const std::string aside = (fs::path(path).parent_path() / beside[0]).string();
    EXPECT_EQ(readFile(aside), edited);
    EXPECT_EQ(programtest::exitAfterClose(x.display, window, child, kBudget), 0);
    // Said once, the close's save included.
    const std::string said = readFile(errors);
    const std::string saying = "trevalo: the settings file " + path +
                               " was changed on disk since the program read or wrote it: it was set aside as " + aside;
    EXPECT_NE(said.find(saying), std::string::npos) << said;
    EXPECT_EQ(said.find(saying, said.find(saying) + 1), std::string::npos) << said;
    EXPECT_EQ(besideTheSettingsFile(), beside);

    // The next start reads the program's file: nothing set aside or said,
    // the cursors on, and closing writes them back.
    const Window again = start();
    ASSERT_NE(again, 0u) << "the program's window did not appear again";
    EXPECT_EQ(programtest::exitAfterClose(x.display, again, child, kBudget), 0);
    EXPECT_EQ(readFile(errors).find("settings"), std::string::npos) << readFile(errors);
    EXPECT_EQ(besideTheSettingsFile(), beside);
    EXPECT_TRUE(storedCursorsOn());
    EXPECT_EQ(storedValue("config1.account_name"), "Pier two");
    EXPECT_EQ(readFile(aside), edited);
}

// A settings file that is damaged, that the user cannot read, or whose
// slot-0 settings hold a value that cannot be decoded: the program starts,
// sets the file (or, for the value, a copy of it) aside under a name that
// says so (with the local time) and says so on standard error; what could
// be read is kept, the rest starts from the defaults.
TEST_F(SettingsFile, ADamagedOrUnreadableFileIsSetAsideAndWhatCouldBeReadIsKept)
{
    const struct {
        const char* name;
        std::function<void(const std::string& path)> damage;
        bool asUser;
        const char* why;
        bool keepsSlots;
    } cases[] = {
        {"cut short in slot 1",
         [](const std::string& path) {
             const std::string text = readFile(path);
             fs::resize_file(path, text.find("config1.spectrum_settings"));
         },
         false, "damaged at line", true},
        {"garbage", [](const std::string& path) { std::ofstream(path, std::ios::binary) << "\x89PNG\r\n\x1A\n"; },
         false, "damaged at line", false},
        {"mode 000", [](const std::string& path) { fs::permissions(path, fs::perms::none); }, true,
         "cannot be read (Permission denied)", false},
        // A second entry of the key, which wins over the first.
        {"a slot-0 value that is no base64",
         [](const std::string& path) {
             std::string text = readFile(path);
             text.insert(text.find("</userDefaultRoot>"),
                         "<entry key=\"config0.common_settings\">no base64!</entry>\n");
             std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
         },
         false, "holds a value for \"config0.common_settings\" that cannot be read (it is not base64)", true},
    };
    const std::string path = cocos2d::UserDefault::getXMLFilePath();
    const std::string uuid = "0123456789abcdef0123456789abcdef";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& name : besideTheSettingsFile())
            fs::remove(fs::path(path).parent_path() / name);
        // Slot 0 and slot 1 as a user left them, an identifier and a first
        // start in 2024.
        programtest::storeConfiguration([](AppState& app) { app.accountInfo.name = "Harbour survey"; });
        {
            cocos2d::UserDefault* store = cocos2d::UserDefault::getInstance();
            store->setStringForKey("config1.account_name", "Pier two");
            store->setStringForKey("UUID", uuid);
            store->setIntegerForKey("DemoFirstRunTimestamp", 1714557600);
            cocos2d::UserDefault::destroyInstance();
        }
        c.damage(path);
        const std::string damaged = readFile(path);

        const Window window = start(c.asUser);
        ASSERT_NE(window, 0u) << "the program's window did not appear";
        // The start's own write of the file may be under way meanwhile, its
        // temporary beside it.
        std::vector<std::string> beside = besideTheSettingsFile();
        beside.erase(std::remove_if(beside.begin(), beside.end(),
                                    [](const std::string& name) { return name.rfind("UserDefault.xml.tmp-", 0) == 0; }),
                     beside.end());
        ASSERT_EQ(beside.size(), 1u);
        EXPECT_TRUE(std::regex_match(beside[0], std::regex(R"(UserDefault\.xml\.damaged-\d{8}-\d{6})"))) << beside[0];
        const std::string aside = (fs::path(path).parent_path() / beside[0]).string();
        EXPECT_EQ(readFile(aside), damaged);
        const std::string said = readFile(errors);
        EXPECT_NE(said.find("trevalo: the settings file " + path), std::string::npos) << said;
        EXPECT_NE(said.find(c.why), std::string::npos) << said;
        EXPECT_NE(said.find("set aside as " + aside), std::string::npos) << said;
        EXPECT_EQ(programtest::exitAfterClose(x.display, window, child, kBudget), 0);

        EXPECT_EQ(storedValue("config0.app_version"), "11");
        EXPECT_EQ(storedValue("UUID") == uuid, c.keepsSlots);
        EXPECT_EQ(storedValue("DemoFirstRunTimestamp") == "1714557600", c.keepsSlots);
        EXPECT_EQ(storedValue("config0.account_name") == "Harbour survey", c.keepsSlots);
        EXPECT_EQ(storedValue("config1.account_name") == "Pier two", c.keepsSlots);
        EXPECT_EQ(storedValue("UUID").size(), 32u);
    }
}

// A settings file cut short inside slot 0 (by a power cut, or a full
// disk): the program starts with every slot-0 setting the cut file still
// holds, the defaults for the rest, and standard error counts the settings
// it kept. Cut before the slot's program version, or before its layout
// version alone, the slot's last entry.
TEST_F(SettingsFile, AFileCutInsideSlotZeroKeepsTheSettingsItStillHolds)
{
    const struct {
        const char* name;
        const char* cutAt;
        bool cursorsKept;
    } cases[] = {
        {"before its program version", "config0.alerts", false},
        {"before its layout version", "config0.version", true},
    };
    const std::string path = cocos2d::UserDefault::getXMLFilePath();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& name : besideTheSettingsFile())
            fs::remove(fs::path(path).parent_path() / name);
        programtest::storeConfiguration([](AppState& app) {
            app.accountInfo = {"Harbour survey", "Pier 4"};
            app.cursors.on = 1;
        });
        const std::string whole = readFile(path);
        const std::string cut = whole.substr(0, whole.find(c.cutAt));
        std::ofstream(path, std::ios::binary | std::ios::trunc) << cut;
        // The last one, cut inside, is not whole.
        std::size_t entries = 0;
        for (std::size_t at = cut.find("<entry "); at != std::string::npos; at = cut.find("<entry ", at + 1))
            ++entries;

        const Window window = start();
        ASSERT_NE(window, 0u) << "the program's window did not appear";
        const std::string said = readFile(errors);
        EXPECT_NE(said.find("and the " + std::to_string(entries - 1) + " settings read from it are kept"),
                  std::string::npos)
            << said;
        EXPECT_EQ(programtest::exitAfterClose(x.display, window, child, kBudget), 0);

        // Closing wrote back the settings in effect.
        EXPECT_EQ(storedValue("config0.account_name"), "Harbour survey");
        EXPECT_EQ(storedValue("config0.account_address"), "Pier 4");
        EXPECT_EQ(storedCursorsOn(), c.cursorsKept);
        EXPECT_EQ(storedValue("config0.version"), "7");
    }
}

// What stands under the store's temporary names: a FIFO or a link under
// the name an older program wrote through, a link under a name of the new
// kind, and a temporary a killed program left. The program starts, saves
// its settings, leaves the link's target as it was, and removes only the
// leftover.
TEST_F(SettingsFile, NeitherAFifoNorALinkUnderATemporaryNameHoldsUpOrMisleadsTheSave)
{
    const fs::path folder = fs::path(cocos2d::UserDefault::getXMLFilePath()).parent_path();
    const fs::path target = folder / "notes.txt";
    const struct {
        const char* name;
        const char* entry;
        std::function<void(const fs::path&)> make;
    } cases[] = {
        {"a FIFO under the old name", "UserDefault.xml.tmp",
         [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
        {"a link under the old name", "UserDefault.xml.tmp",
         [&target](const fs::path& at) { fs::create_symlink(target, at); }},
        {"a link under a new name", "UserDefault.xml.tmp-AbC123",
         [&target](const fs::path& at) { fs::create_symlink(target, at); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startFromEmptyStore();
        for (const std::string& name : besideTheSettingsFile())
            fs::remove(folder / name);
        std::ofstream(target) << "the user's notes";
        c.make(folder / c.entry);
        std::ofstream(folder / "UserDefault.xml.tmp-Zz9yY8") << "left by a killed program";

        const Window window = start();
        ASSERT_NE(window, 0u) << "the program's window did not appear";
        EXPECT_EQ(programtest::exitAfterClose(x.display, window, child, kBudget), 0);

        EXPECT_EQ(storedValue("config0.app_version"), "11");
        EXPECT_EQ(readFile(target.string()), "the user's notes");
        EXPECT_EQ(besideTheSettingsFile(), std::vector<std::string>{c.entry});
        const std::string said = readFile(errors);
        EXPECT_EQ(said.find("settings"), std::string::npos) << said;
    }
}

namespace {

// A sparse file of `size` bytes at `path`, put in place by a rename as a
// program or a hand would replace a file: no room taken, nothing in it.
void putSparseFile(const std::string& path, long long size)
{
    const std::string made = path + ".made";
    std::ofstream(made, std::ios::binary | std::ios::trunc);
    fs::resize_file(made, static_cast<std::uintmax_t>(size));
    fs::rename(made, path);
}

// Waits up to `budget` for the child to end, leaving it unreaped so that
// what it did can still be read: whether it ended.
bool waitForEndUnreaped(pid_t child, std::chrono::steady_clock::duration budget)
{
    const auto deadline = Clock::now() + budget;
    while (Clock::now() < deadline) {
        siginfo_t info {};
        if (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == child)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// The inode of the file at `path`, 0 when there is none.
ino_t inodeOf(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// Waits up to 10 s for the program to put a file other than `seen` at
// `path` and, the moment it does, replaces `from` by `to` in it, in place,
// when that is still the second its times hold: a file system whose times
// tick once a second then leaves its size and times as the save left them.
// The edited text; "" when no save was caught in its second, or the second
// passed during the edit, which is then undone (the same bytes again are no
// change to the program).
std::string editInTheSecondOfASave(const std::string& path, ino_t seen, const std::string& from,
                                   const std::string& to)
{
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
        struct stat saved {};
        struct timespec now {};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
        if (::stat(path.c_str(), &saved) != 0 || saved.st_ino == seen || saved.st_ctim.tv_sec != now.tv_sec) {
            if (saved.st_ino != 0)
                seen = saved.st_ino;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
            continue;
        }
        const std::string edited = testsupport::editInPlaceKeepingItsTimes(path, from, to);
        struct stat after {};
        if (!edited.empty() && ::stat(path.c_str(), &after) == 0 && after.st_ino == saved.st_ino &&
            after.st_size == saved.st_size && after.st_mtim.tv_sec == saved.st_mtim.tv_sec &&
            after.st_mtim.tv_nsec == saved.st_mtim.tv_nsec && after.st_ctim.tv_sec == saved.st_ctim.tv_sec &&
            after.st_ctim.tv_nsec == saved.st_ctim.tv_nsec)
            return edited;
        if (!edited.empty())
            testsupport::editInPlaceKeepingItsTimes(path, to, from);
        return "";
    }
    return "";
}

} // namespace

// A settings file of 1.5 GB (sparse) at the start, and another put in its
// place while the program runs, then SIGTERM: the window comes as from a
// small file, the first is set aside as damaged and the second as changed,
// each the file itself, unread, and the program ends cleanly having read a
// small part of either's size in all.
TEST_F(SettingsFile, AFileFarLargerThanAnyTheProgramWritesIsSetAsideUnread)
{
    const std::string path = cocos2d::UserDefault::getXMLFilePath();
    const long long huge = 1536LL * 1024 * 1024;
    const long long readBound = 64LL * 1024 * 1024;
    for (const std::string& name : besideTheSettingsFile())
        fs::remove(fs::path(path).parent_path() / name);
    putSparseFile(path, huge);
    const ino_t first = inodeOf(path);

    const Window window = start();
    ASSERT_NE(window, 0u) << "the program's window did not appear";
    EXPECT_LT(testsupport::bytesReadBy(child.pid), readBound);
    std::vector<std::string> beside = besideTheSettingsFile();
    ASSERT_EQ(beside.size(), 1u);
    EXPECT_TRUE(std::regex_match(beside[0], std::regex(R"(UserDefault\.xml\.damaged-\d{8}-\d{6})"))) << beside[0];
    const std::string damaged = (fs::path(path).parent_path() / beside[0]).string();
    EXPECT_EQ(inodeOf(damaged), first);
    EXPECT_NE(readFile(errors).find("cannot be used (it holds " + std::to_string(huge) + " bytes"), std::string::npos)
        << readFile(errors);

    putSparseFile(path, huge);
    const ino_t second = inodeOf(path);
    ASSERT_EQ(::kill(child.pid, SIGTERM), 0);
    ASSERT_TRUE(waitForEndUnreaped(child.pid, programtest::kCloseBudget)) << "SIGTERM did not end the program";
    EXPECT_LT(testsupport::bytesReadBy(child.pid), readBound);
    EXPECT_EQ(programtest::waitForExit(child.pid, kBudget), 0);
    child.pid = -1;

    beside = besideTheSettingsFile();
    std::sort(beside.begin(), beside.end());
    ASSERT_EQ(beside.size(), 2u);
    EXPECT_TRUE(std::regex_match(beside[0], std::regex(R"(UserDefault\.xml\.changed-\d{8}-\d{6})"))) << beside[0];
    EXPECT_EQ(inodeOf((fs::path(path).parent_path() / beside[0]).string()), second);
    EXPECT_EQ(storedValue("config0.app_version"), "11");
    for (const std::string& name : beside)
        fs::remove(fs::path(path).parent_path() / name);
}

// The settings file a symbolic link to a damaged file at the start, and
// replaced by a link to another file while the program runs: the start and
// then the next save keep each as a copy of what it held then, which later
// edits of the targets leave alone; neither target is written, and the
// settings file becomes the program's own.
TEST_F(SettingsFile, ASettingsFileThatIsALinkIsKeptAsACopyOfWhatItHeld)
{
    const std::string path = cocos2d::UserDefault::getXMLFilePath();
    const std::string folder = fs::path(path).parent_path().string();
    for (const std::string& name : besideTheSettingsFile())
        fs::remove(fs::path(folder) / name);
    programtest::storeConfiguration([](AppState&) {});
    const std::string whole = readFile(path);
    const std::string cut = whole.substr(0, whole.find("config1.spectrum_settings"));
    const std::string damagedTarget = testsupport::testFolder("app") + "/damaged-settings.xml";
    const std::string changedTarget = testsupport::testFolder("app") + "/other-settings.xml";
    std::ofstream(damagedTarget, std::ios::binary) << cut;
    std::ofstream(changedTarget, std::ios::binary) << whole;
    fs::remove(path);
    fs::create_symlink(damagedTarget, path);

    const Window window = start();
    ASSERT_NE(window, 0u) << "the program's window did not appear";
    std::this_thread::sleep_for(std::chrono::seconds(2));
    std::vector<std::string> beside = besideTheSettingsFile();
    ASSERT_EQ(beside.size(), 1u);
    const std::string damaged = (fs::path(folder) / beside[0]).string();
    EXPECT_TRUE(std::regex_match(beside[0], std::regex(R"(UserDefault\.xml\.damaged-\d{8}-\d{6})"))) << beside[0];
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(damaged))) << "kept as a link";
    EXPECT_EQ(readFile(damaged), cut);

    const std::string link = path + ".link";
    fs::create_symlink(changedTarget, link);
    fs::rename(link, path);
    ASSERT_TRUE(turnCursorsOnAndWaitForTheSave(window)) << "slot 0 was not saved within 10 s of the change";
    beside = besideTheSettingsFile();
    std::sort(beside.begin(), beside.end());
    ASSERT_EQ(beside.size(), 2u);
    const std::string changed = (fs::path(folder) / beside[0]).string();
    EXPECT_TRUE(std::regex_match(beside[0], std::regex(R"(UserDefault\.xml\.changed-\d{8}-\d{6})"))) << beside[0];
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(changed))) << "kept as a link";
    EXPECT_EQ(readFile(changed), whole);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
    EXPECT_EQ(programtest::exitAfterClose(x.display, window, child, kBudget), 0);

    EXPECT_EQ(readFile(damagedTarget), cut) << "written through the link";
    EXPECT_EQ(readFile(changedTarget), whole) << "written through the link";
    std::ofstream(damagedTarget, std::ios::binary | std::ios::trunc) << "edited later";
    std::ofstream(changedTarget, std::ios::binary | std::ios::trunc) << "edited later";
    EXPECT_EQ(readFile(damaged), cut);
    EXPECT_EQ(readFile(changed), whole);
    EXPECT_TRUE(storedCursorsOn());
}

// The settings file a relative symbolic link into a folder of the user's
// own (dotfiles), to a file the program wrote: the program reads its
// settings through the link, and the save as it closes replaces the link by
// a file of the program's own, having set a copy of what the target held
// aside under a name that says so, and says once which link was replaced
// and where the copy is. The target is left byte for byte as it was.
TEST_F(SettingsFile, ALinkToTheUsersOwnSettingsIsReadThenReplacedWithACopySetAsideAndSaid)
{
    const std::string path = cocos2d::UserDefault::getXMLFilePath();
    const fs::path folder = fs::path(path).parent_path();
    for (const std::string& name : besideTheSettingsFile())
        fs::remove(folder / name);
    programtest::storeConfiguration([](AppState& app) {
        app.accountInfo.name = "Harbour survey";
        app.cursors.on = 1;
    });
    {
        cocos2d::UserDefault* store = cocos2d::UserDefault::getInstance();
        store->setStringForKey("UUID", "0123456789abcdef0123456789abcdef");
        store->setIntegerForKey("DemoFirstRunTimestamp", 1714557600);
        cocos2d::UserDefault::destroyInstance();
    }
    const fs::path dotfiles = fs::path(testsupport::testFolder("app")) / "dotfiles";
    fs::create_directories(dotfiles);
    const fs::path target = dotfiles / "trevalo.xml";
    fs::rename(path, target);
    const std::string held = readFile(target.string());
    struct stat before {};
    ASSERT_EQ(::stat(target.c_str(), &before), 0);
    const std::string linkText = fs::relative(target, folder).string();
    fs::create_symlink(linkText, path);

    const Window window = start();
    ASSERT_NE(window, 0u) << "the program's window did not appear";
    EXPECT_EQ(programtest::exitAfterClose(x.display, window, child, kBudget), 0);

    // The settings were read through the link: the close wrote them back.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
    EXPECT_EQ(storedValue("config0.account_name"), "Harbour survey");
    EXPECT_TRUE(storedCursorsOn());
    EXPECT_EQ(storedValue("UUID"), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(storedValue("DemoFirstRunTimestamp"), "1714557600");
    const std::vector<std::string> beside = besideTheSettingsFile();
    ASSERT_EQ(beside.size(), 1u);
    EXPECT_TRUE(std::regex_match(beside[0], std::regex(R"(UserDefault\.xml\.link-\d{8}-\d{6})"))) << beside[0];
    const std::string copy = (folder / beside[0]).string();
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(copy))) << "kept as a link";
    EXPECT_EQ(readFile(copy), held);
    const std::string said = readFile(errors);
    const std::string saying = "trevalo: the settings file " + path + ", a symbolic link to " + linkText +
                               ", is replaced by a file of the program's own: a copy of what " + linkText +
                               " holds was set aside as " + copy;
    EXPECT_NE(said.find(saying), std::string::npos) << said;
    EXPECT_EQ(said.find("symbolic link", said.find(saying) + saying.size()), std::string::npos) << said;

    // The user's own file, untouched: the same bytes, the same file, its
    // times as they were.
    struct stat after {};
    ASSERT_EQ(::lstat(target.c_str(), &after), 0);
    EXPECT_TRUE(S_ISREG(after.st_mode));
    EXPECT_EQ(readFile(target.string()), held);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

namespace {

// The path strace gave the descriptor a sync names, as in "7</a/b>".
std::string syncedPath(const std::string& arguments)
{
    const std::size_t open = arguments.find('<');
    const std::size_t close = arguments.find('>', open);
    return open == std::string::npos || close == std::string::npos ? ""
                                                                    : arguments.substr(open + 1, close - open - 1);
}

} // namespace

// The start's writes of the settings file, as the system gets them (strace
// on every thread of the real program): a first start, which stores the
// defaults, an identifier and the time of the first start; a start on the
// file of an older program, whose four configuration slots it resets; and a
// start on the program's own file. From the program's exec until the
// start's write (or a second after its window shows, where there is none),
// the file is written at most once (a temporary renamed into its place),
// and only where something changed;
// nothing of it (the file, a temporary, its folder) is synced on the main
// thread, while the thread that writes it syncs the temporary before the
// rename and the folder after it. The file itself is never opened to be
// written, so it is whole at every moment: killed then, as by a crash, the
// program leaves the settings the user had, with the start's own.
TEST_F(SettingsFile, AStartWritesTheSettingsFileOnceAtMostAndSyncsNothingOfItOnTheMainThread)
{
    const std::string path = cocos2d::UserDefault::getXMLFilePath();
    const std::string folder = fs::path(path).parent_path().string();
    const std::string uuid = "0123456789abcdef0123456789abcdef";
    const struct {
        const char* name;
        std::function<void()> make;
        int writes;
        bool keepsTheUsers;
    } cases[] = {
        {"a first start", [] {}, 1, false},
        {"an older program's file",
         [uuid] {
             programtest::storeConfiguration([](AppState& app) { app.accountInfo.name = "Harbour survey"; });
             cocos2d::UserDefault* store = cocos2d::UserDefault::getInstance();
             for (int slot = 0; slot < AppState::kSlotCount; ++slot)
                 store->setIntegerForKey(("config" + std::to_string(slot) + ".app_version").c_str(), 10);
             store->setStringForKey("UUID", uuid);
             store->setIntegerForKey("DemoFirstRunTimestamp", 1714557600);
             cocos2d::UserDefault::destroyInstance();
         },
         1, true},
        {"the program's own file",
         [uuid] {
             programtest::storeConfiguration([](AppState& app) { app.accountInfo.name = "Harbour survey"; });
             cocos2d::UserDefault* store = cocos2d::UserDefault::getInstance();
             store->setStringForKey("UUID", uuid);
             store->setIntegerForKey("DemoFirstRunTimestamp", 1714557600);
             cocos2d::UserDefault::destroyInstance();
         },
         0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startFromEmptyStore();
        cocos2d::UserDefault::destroyInstance();
        for (const std::string& name : besideTheSettingsFile())
            fs::remove(fs::path(folder) / name);
        c.make();
        const std::string trace = testsupport::testFolder("app") + "/start.trace";

        programtest::StartOptions options;
        options.errorsPath = errors;
        options.tracePath = trace;
        options.tracedCalls = "openat,rename,renameat,renameat2,fsync,fdatasync";
        struct stat found {};
        const ino_t before = ::stat(path.c_str(), &found) == 0 ? found.st_ino : 0;
        child.pid = programtest::startProgram(TREVALO_BINARY, writable, options);
        ASSERT_GT(child.pid, 0);
        const Window window = programtest::waitForWindow(x.display, child.pid, kBudget);
        ASSERT_NE(window, 0u) << "the program's window did not appear: " << readFile(errors);
        // A start that writes the file has written it once it took its
        // place; one that writes nothing has not within a second. Later,
        // the demo's own power settings are saved into slot 0 once they
        // have held for a check or two, which is no write of the start's.
        if (c.writes > 0) {
            const auto until = std::chrono::steady_clock::now() + kBudget;
            while ((::stat(path.c_str(), &found) != 0 || found.st_ino == before) &&
                   std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } else {
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        ASSERT_EQ(::kill(child.pid, SIGKILL), 0);
        EXPECT_EQ(programtest::waitForExit(child.pid, kBudget), 128 + SIGKILL);
        const pid_t pid = child.pid;
        child.pid = -1;
        const std::vector<TracedCall> calls = callsTraced(trace, pid);
        ASSERT_FALSE(calls.empty()) << "strace wrote nothing";

        auto ofTheSettings = [&](const std::string& name) {
            return name == path || name == folder || name.rfind(path + ".", 0) == 0;
        };
        int writes = 0;
        std::vector<std::string> syncedOnTheMainThread;
        for (std::size_t i = 0; i < calls.size(); ++i) {
            const TracedCall& call = calls[i];
            if (call.name == "fsync" || call.name == "fdatasync") {
                if (call.thread == pid && ofTheSettings(syncedPath(call.arguments)))
                    syncedOnTheMainThread.push_back(syncedPath(call.arguments));
                continue;
            }
            const std::string opened = "\"" + path + "\", ";
            if (call.name == "openat" && call.arguments.find(opened) != std::string::npos) {
                const std::size_t at = call.arguments.find(opened) + opened.size();
                const std::string flags = call.arguments.substr(at, call.arguments.find_first_of(",)", at) - at);
                EXPECT_EQ(flags.find("O_RDONLY"), 0u) << "opened to be written: " << call.arguments;
                EXPECT_EQ(flags.find("O_TRUNC"), std::string::npos) << call.arguments;
            }
            const std::vector<std::string> paths = quoted(call.arguments);
            if (call.name.rfind("rename", 0) != 0 || paths.size() < 2 || paths.back() != path)
                continue;
            ++writes;
            const std::string temporary = paths[paths.size() - 2];
            bool temporarySynced = false;
            for (std::size_t j = 0; j < i; ++j)
                temporarySynced |= calls[j].thread == call.thread && calls[j].name == "fsync" &&
                                   syncedPath(calls[j].arguments) == temporary;
            bool folderSynced = false;
            for (std::size_t j = i + 1; j < calls.size(); ++j)
                folderSynced |= calls[j].thread == call.thread && calls[j].name == "fsync" &&
                                syncedPath(calls[j].arguments) == folder;
            EXPECT_TRUE(temporarySynced) << "not forced to the disk before its rename";
            EXPECT_TRUE(folderSynced) << "the folder not synced after the rename";
        }
        EXPECT_EQ(writes, c.writes);
        EXPECT_EQ(syncedOnTheMainThread, std::vector<std::string>{});

        // What the next start reads.
        EXPECT_EQ(storedValue("config0.app_version"), "11");
        EXPECT_EQ(storedValue("UUID").size(), 32u);
        EXPECT_EQ(storedValue("UUID") == uuid, c.keepsTheUsers);
        EXPECT_EQ(storedValue("DemoFirstRunTimestamp") == "1714557600", c.keepsTheUsers);
        EXPECT_EQ(readFile(errors).find("settings"), std::string::npos) << readFile(errors);
    }
}

// The settings folder on a file system whose times tick once a second: an
// edit of the same size made in the second of the program's own save leaves
// the file's size and times as that save left them. The next save, once
// that second has passed, still keeps the edited file aside, whole, and
// says so once.
TEST_F(SettingsFile, AnEditInTheSecondOfTheProgramsSaveIsKeptOnAOneSecondFileSystem)
{
    const std::string path = cocos2d::UserDefault::getXMLFilePath();
    const std::string folder = fs::path(path).parent_path().string();
    cocos2d::UserDefault::destroyInstance();
    testsupport::CoarseClockFolder coarse(folder);
    if (!coarse.mounted())
        GTEST_SKIP() << coarse.why();
    struct DropStore {
        ~DropStore() { cocos2d::UserDefault::destroyInstance(); }
    } dropStore;
    // The data folder and its live recording elsewhere: the one-second file
    // system is small.
    const std::string data = testsupport::testFolder("app") + "/data";
    fs::create_directories(data);
    fs::create_symlink(data, fs::path(folder) / "Trevalo");
    const Window window = startWithSlotOneNamed();
    ASSERT_NE(window, 0u) << "the program's window did not appear";

    // Cursors on, off, on... through the menus until a save of the program's
    // is caught in its own second and edited then.
    std::string edited;
    const int (*buttons[])[2] = {&kCursorsOn, &kCursorsOff};
    for (int attempt = 0; attempt < 4 && edited.empty(); ++attempt) {
        const ino_t before = inodeOf(path);
        programtest::click(x.display, window, kCursorsButton[0], kCursorsButton[1]);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        programtest::click(x.display, window, (*buttons[attempt % 2])[0], (*buttons[attempt % 2])[1]);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        programtest::click(x.display, window, kBackdrop[0], kBackdrop[1]);
        edited = editInTheSecondOfASave(path, before, ">Pier two<", ">Pier 2wo<");
    }
    ASSERT_NE(edited, "") << "no edit came in the second of a save";
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(programtest::exitAfterClose(x.display, window, child, kBudget), 0);

    const std::vector<std::string> beside = besideTheSettingsFile();
    ASSERT_EQ(beside.size(), 1u);
    EXPECT_TRUE(std::regex_match(beside[0], std::regex(R"(UserDefault\.xml\.changed-\d{8}-\d{6})"))) << beside[0];
    EXPECT_EQ(readFile((fs::path(folder) / beside[0]).string()), edited);
    const std::string said = readFile(errors);
    const std::string saying = "was changed on disk since the program read or wrote it";
    EXPECT_NE(said.find(saying), std::string::npos) << said;
    EXPECT_EQ(said.find(saying, said.find(saying) + 1), std::string::npos) << said;
    EXPECT_EQ(storedValue("config1.account_name"), "Pier two");
}

} // namespace
