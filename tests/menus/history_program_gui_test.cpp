// End to end: the real program in demo mode, driven by a mouse and a
// keyboard through the X test extension, saves its recorded history from
// the history menu, and the saved file is a capture holding the demo's
// events as the live database recorded them; a SIGTERM while a large
// capture is being opened ends it without waiting for the file's read; one
// while a large capture is being saved ends it at once, leaving no file;
// and a SIGTERM, or the display going away, while a dense range of a
// replayed capture is loaded ends it without waiting for the load. A
// capture in WAL mode that another program writes is refused while that
// program holds its write lock, and its replay ends when that program
// commits and closes, where a program that only reads it leaves it
// playing; a capture swapped for a link while the file picker lists it is
// not followed. A save clicked while another program holds the live
// database's write lock holds every reading recorded up to its click,
// whatever is done before the lock goes; and on a slow disk a save is made
// once its readings are written, at the pace of a normal disk. A name entry
// left open holds no checkpoint of the live database back, and a save of a
// past range during a lock is made at once.
//
// Where to click is measured first on the same main scene laid out in this
// process on a headless 960 x 640 view: the program's window is 960 x 640
// with the same design size, so its points are window pixels (y flipped).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "AlertViewLayer.h"
#include "AppState.h"
#include "BandCode.h"
#include "BarFixture.h"
#include "DataFolders.h"
#include "DemoMenu.h"
#include "EventRecord.h"
#include "FileMenuSupport.h"
#include "FilePickerViewMenu.h"
#include "HistoryMenu.h"
#include "HistoryRecorder.h"
#include "HistoryStore.h"
#include "LabelInputMenu.h"
#include "Localization.h"
#include "MenuBar.h"
#include "MenuController.h"
#include "PlayMenuBar.h"
#include "MenuFixture.h"
#include "OpenWatch.h"
#include "OtherWriter.h"
#include "PickerViewMenu.h"
#include "ValueFormat.h"
#include "WallClock.h"

// After the headers that Xlib's macros would break.
#include "PrivateDisplay.h"
#include "ProgramDatabase.h"
#include "ProgramWindow.h"

#include <X11/keysym.h>

using namespace cocos2d;

namespace {

constexpr auto kStartBudget = std::chrono::seconds(30);
constexpr auto kDataBudget = std::chrono::seconds(30);
// Well past every fade and slide the steps wait for (0.5 s), on a busy
// machine too.
constexpr auto kSettle = std::chrono::milliseconds(2000);
constexpr float kWindowHeight = 640;

struct Point {
    int x;
    int y;
};

// Window pixels of a design point.
Point pixel(const Vec2& point)
{
    return {static_cast<int>(point.x), static_cast<int>(kWindowHeight - point.y)};
}

class HistoryProgramTest : public menutest::BarFixture {
protected:
    void TearDown() override
    {
        programtest::killProgram(child);
        BarFixture::TearDown();
    }

    // The replay handle, the capture button with the replay bar out, the
    // history menu's Save button and the name entry's box.
    void measure()
    {
        handle = pixel(centreOf(bar()->pauseButton()));
        bar()->showReplayBar(false);
        step(1.0f / 60.0f);
        capture = pixel(centreOf(bar()->switchButton()));
        menutest::clickAt(centreOf(bar()->switchButton()));
        run(0.6f);
        auto* menu = dynamic_cast<HistoryMenu*>(controller->topMenu());
        ASSERT_NE(menu, nullptr);
        save = pixel(centreOf(menu->saveButton()));
        trimGuide = pixel(centreOf(menu->trimGuideButton()));
        trimSave = pixel(centreOf(menu->trimSaveButton()));
        open = pixel(centreOf(menu->openButton()));
        live = pixel(centreOf(menu->liveButton()));
        menutest::clickAt(centreOf(menu->openButton()));
        run(0.6f);
        auto* picker = dynamic_cast<FilePickerViewMenu*>(controller->topMenu());
        ASSERT_NE(picker, nullptr);
        select = pixel(centreOf(picker->selectButton()));
        controller->popMenu(false);
        run(0.6f);
        menutest::clickAt(centreOf(menu->saveButton()));
        run(0.6f);
        auto* entry = dynamic_cast<LabelInputMenu*>(controller->topMenu());
        ASSERT_NE(entry, nullptr);
        nameBox = pixel(centreOf(entry->editBox()));
        ASSERT_GT(entry->getBoundingBox().getMinY(), kWindowHeight - outside.y) << "the entry covers the point";
        controller->closeAllMenus();
    }

    // Starts the program on the data folder under `writable` and waits for
    // its window on `display`: 0 when none appeared, or there is no display.
    Window startOn(const std::string& writable, const programtest::StartOptions& options = {})
    {
        if (!display)
            return 0;
        child = programtest::startProgram(TREVALO_BINARY, writable, options);
        return child > 0 ? programtest::waitForWindow(display, child, kStartBudget) : 0;
    }
    // startOn, then a wait of up to `budget` until the demo has recorded
    // more than `sweeps` sweeps into the live database under `writable`:
    // the window, 0 (the failure added) when either did not come.
    Window startRecording(const std::string& writable, int sweeps = 0,
                          programtest::Clock::duration budget = kDataBudget,
                          const programtest::StartOptions& options = {})
    {
        const Window window = startOn(writable, options);
        if (window == 0) {
            ADD_FAILURE() << "the program's window did not appear (or there is no X display)";
            return 0;
        }
        if (programtest::waitForRows(writable + "Trevalo/TEMP/history.db",
                                     "SELECT count(*) > " + std::to_string(sweeps) +
                                         " FROM EVENTS WHERE event_type = 2;",
                                     budget) <= 0) {
            ADD_FAILURE() << "the demo recorded no sweeps";
            return 0;
        }
        return window;
    }
    // SIGTERM to the program and the wait for its end, which must be a
    // clean one: the seconds it took.
    double closeBySigterm()
    {
        const auto signalled = programtest::Clock::now();
        EXPECT_EQ(kill(child, SIGTERM), 0);
        const int exitCode = programtest::waitForExit(child, programtest::kCloseBudget);
        if (exitCode != -1)
            child = -1;
        EXPECT_EQ(exitCode, 0);
        return std::chrono::duration<double>(programtest::Clock::now() - signalled).count();
    }
    // Where the OK button of an alert with this title and message lies:
    // the alert shown on the scene laid out here, then answered.
    Point okOf(const std::string& titleKey, const std::string& message)
    {
        AlertViewLayer* shown =
            AlertViewLayer::create(localizedString(titleKey), message, "", {localizedString("ALERTVIEW_OK")});
        shown->show();
        run(0.6f);
        const Point ok = pixel(centreOf(menutest::alertButton(shown, 0)));
        shown->dismissWithButton(0);
        run(0.6f);
        return ok;
    }
    // Waits until the capture picked has been read through, or refused.
    bool waitForTheOpen() const
    {
        std::this_thread::sleep_for(kSettle);
        return waitForThread("capture-open", false, std::chrono::seconds(20));
    }
    // A slow drag of the handle to the left brings the replay bar out; its
    // capture button opens the history menu.
    void openHistoryMenu(Window window) const
    {
        programtest::drag(display, window, handle.x, handle.y, handle.x - 500, handle.y, 8,
                          std::chrono::milliseconds(500));
        std::this_thread::sleep_for(kSettle);
        programtest::click(display, window, capture.x, capture.y);
        std::this_thread::sleep_for(kSettle);
    }
    // The history menu, Open, and Select on the only capture of the data
    // folder: its read begins.
    void openTheOnlyCapture(Window window) const
    {
        openHistoryMenu(window);
        programtest::click(display, window, open.x, open.y);
        std::this_thread::sleep_for(kSettle);
        programtest::click(display, window, select.x, select.y);
    }
    // Waits up to `budget` until the program has a thread named `name`, or
    // with `present` false, until it has none: whether it came to that.
    bool waitForThread(const std::string& name, bool present, programtest::Clock::duration budget) const;
    // With the history menu open: Save asks for the name, which is typed
    // into the box.
    void typeSaveName(Window window, const std::string& name) const
    {
        programtest::click(display, window, save.x, save.y);
        std::this_thread::sleep_for(kSettle);
        programtest::click(display, window, nameBox.x, nameBox.y);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_TRUE(programtest::typeText(display, window, name));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    // The name typed, a touch beside the entry closes it and starts the
    // save.
    void saveAs(Window window, const std::string& name) const
    {
        typeSaveName(window, name);
        programtest::click(display, window, outside.x, outside.y);
    }

    // A recording that a killed program left, rescued into the data folder
    // as "crashed.db" with its log and the log's index.
    struct Rescued {
        // The folder the program starts on, and its data folder.
        std::string writable;
        std::string folder;
        std::string capture;
        // The events SQLite reads in the three files, counted on a copy of
        // them, and their bytes.
        int recorded = 0;
        std::string file;
        std::string log;
        std::string index;
    };
    // The program started on a folder of its own (`name`, in the test's
    // scratch folder), killed once the demo has recorded, leaves its live
    // database with rows in the log beside it, moved with the log and the
    // log's index into the data folder, as a user rescuing the recording
    // does. Nothing recorded when that failed.
    Rescued leaveKilledRecording(const std::string& name);

    // Waits up to `budget` for the save's file at `saved`, then closes the
    // program, which must end cleanly: whether the file came.
    bool waitForSaveThenClose(Window window, const std::string& saved,
                              programtest::Clock::duration budget = std::chrono::seconds(10))
    {
        for (auto until = programtest::Clock::now() + budget;
             !std::filesystem::exists(saved) && programtest::Clock::now() < until;)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const bool came = std::filesystem::exists(saved);
        programtest::requestClose(display, window);
        const int exitCode = programtest::waitForExit(child, programtest::kCloseBudget);
        if (exitCode != -1)
            child = -1;
        EXPECT_EQ(exitCode, 0);
        return came;
    }

    programtest::XConnection x;
    // Where the program runs and the test's input goes: the test's display,
    // unless a test points it at one of its own.
    Display* display = x.display;
    pid_t child = -1;
    Point handle{};
    Point capture{};
    Point save{};
    Point open{};
    Point live{};
    Point select{};
    Point nameBox{};
    Point trimGuide{};
    Point trimSave{};
    // A point of the backdrop below the entry, away from every menu.
    Point outside{480, 440};
};

// A saved capture of `events` events of one byte each, a millisecond apart:
// a large file that opens slowly for its size.
void writeTinyEventCapture(const std::string& path, int64_t events)
{
    constexpr int64_t kStart = 1'700'000'000'000;
    HistoryStore store;
    store.setClock([] { return kStart; });
    ASSERT_TRUE(store.create(path));
    store.close();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    const std::string sql = "PRAGMA journal_mode=DELETE; DROP INDEX IF EXISTS EVENTS_timestamp;"
                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                            std::to_string(events) +
                            ") INSERT INTO EVENTS(timestamp, event_type, appstate_index, data) SELECT " +
                            std::to_string(kStart) + " + i, 3, 1, x'00' FROM n;";
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// A saved capture of `events` 2.4 GHz sweeps of 256 bins, `perMs` to a
// millisecond: a short range that holds a great many sweeps. One sweep is
// recorded through the store, with the settings and hardware rows it
// names, then copied.
void writeDenseCapture(const std::string& path, int64_t events, int64_t perMs)
{
    constexpr int64_t kStart = 1'700'000'000'000;
    HistoryStore store;
    store.setClock([] { return kStart; });
    AppState::getInstance()->hardwareInfo.calibration[HardwareInfo::Cal2_4GHz] = {0.5f, -120.0f};
    ASSERT_TRUE(store.create(path));
    std::vector<float> levels(256);
    for (size_t i = 0; i < levels.size(); ++i)
        levels[i] = -95.0f + static_cast<float>(i % 50);
    store.recordSpectrum(levels.data(), 256, BandCode::k2_4GHz);
    store.close();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    const std::string sql =
        "PRAGMA journal_mode=DELETE; CREATE TEMP TABLE one AS SELECT * FROM EVENTS WHERE event_type = 2;"
        "DELETE FROM EVENTS WHERE event_type = 2;"
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
        std::to_string(events - 1) + ") INSERT INTO EVENTS(timestamp, event_type, appstate_index, data) SELECT " +
        std::to_string(kStart) + " + i / " + std::to_string(perMs) +
        ", 2, (SELECT appstate_index FROM one), (SELECT data FROM one) FROM n;";
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// The seconds a read of every event of the capture at `path` takes, data
// and all, a few thousand at a time as a replay reads them.
double secondsToReadEvery(const std::string& path)
{
    HistoryRecorder reader;
    EXPECT_TRUE(reader.open(path));
    const auto start = programtest::Clock::now();
    int64_t afterTimestamp = std::numeric_limits<int64_t>::min();
    int64_t afterId = std::numeric_limits<int64_t>::min();
    for (;;) {
        const std::vector<EventRecord> slice =
            reader.readEventsAfter(afterTimestamp, afterId, std::numeric_limits<int64_t>::max(), true);
        if (slice.empty())
            break;
        afterTimestamp = slice.back().timestamp;
        afterId = slice.back().id;
    }
    return std::chrono::duration<double>(programtest::Clock::now() - start).count();
}

HistoryProgramTest::Rescued HistoryProgramTest::leaveKilledRecording(const std::string& name)
{
    namespace fs = std::filesystem;
    const std::string scratch = std::string(std::getenv("TREVALO_TEST_TMP")) + "/" + name + "/";
    Rescued rescued;
    rescued.writable = scratch + "writable/";
    rescued.folder = rescued.writable + "Trevalo/";
    rescued.capture = rescued.folder + "crashed.db";
    const std::string live = rescued.folder + "TEMP/history.db";
    fs::create_directories(rescued.writable);
    const Window window = startOn(rescued.writable);
    EXPECT_NE(window, 0u) << "the program's window did not appear (or there is no X display)";
    if (window == 0)
        return rescued;
    EXPECT_GT(programtest::waitForRows(live, "SELECT count(*) FROM EVENTS WHERE event_type = 2;", kDataBudget), 0)
        << "the demo recorded no sweeps";
    std::this_thread::sleep_for(kSettle);
    EXPECT_EQ(kill(child, SIGKILL), 0);
    programtest::waitForExit(child, programtest::kCloseBudget);
    child = -1;
    if (fs::file_size(live + "-wal") == 0) {
        ADD_FAILURE() << "the killed program left no rows in its log";
        return rescued;
    }
    const std::string copy = scratch + "expected/crashed.db";
    fs::create_directories(scratch + "expected");
    for (const char* companion : {"", "-wal", "-shm"}) {
        fs::rename(live + companion, rescued.capture + companion);
        fs::copy_file(rescued.capture + companion, copy + companion);
    }
    rescued.recorded = programtest::countRows(copy, "SELECT count(*) FROM EVENTS;");
    rescued.file = menutest::readFile(rescued.capture);
    rescued.log = menutest::readFile(rescued.capture + "-wal");
    rescued.index = menutest::readFile(rescued.capture + "-shm");
    return rescued;
}

// A thread of process `pid` has the name `name`.
bool hasThreadNamed(pid_t pid, const std::string& name)
{
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream comm(task.path() / "comm");
        std::string line;
        if (std::getline(comm, line) && line == name)
            return true;
    }
    return false;
}

bool HistoryProgramTest::waitForThread(const std::string& name, bool present,
                                       programtest::Clock::duration budget) const
{
    const auto until = programtest::Clock::now() + budget;
    while (hasThreadNamed(child, name) != present && programtest::Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return hasThreadNamed(child, name) == present;
}

// Whether process `pid` holds the file at `path` open: a descriptor of it
// by its device and inode, whatever its name.
bool holdsOpen(pid_t pid, const std::string& path)
{
    struct stat file {};
    if (::stat(path.c_str(), &file) != 0)
        return false;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        struct stat held {};
        if (::stat(entry.path().c_str(), &held) == 0 && held.st_dev == file.st_dev && held.st_ino == file.st_ino)
            return true;
    }
    return false;
}

// Whether process `pid` holds a copy of a capture open, made in its TEMP
// folder to replay it.
bool holdsACopy(pid_t pid)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (target.find(std::string("/") + kReplaySnapshotPrefix) != std::string::npos)
            return true;
    }
    return false;
}

// Inserts `events` events of one byte each after the last of a capture.
std::string insertEvents(int events)
{
    return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(events) +
           ") INSERT INTO EVENTS(timestamp, event_type, appstate_index, data) SELECT (SELECT MAX(timestamp) FROM "
           "EVENTS) + i, 3, 1, x'00' FROM n;";
}

// The times of the sweeps of the capture at `path`, in the order recorded.
std::vector<int64_t> sweepTimes(const std::string& path)
{
    HistoryStore capture;
    std::vector<int64_t> times;
    if (!capture.open(path))
        return times;
    for (const EventRecord& event :
         capture.readEvents(std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), false))
        if (event.event_type == EventRecord::Spectrum)
            times.push_back(event.timestamp);
    return times;
}

// The largest gap between the sweeps at `times` up to `to`, counting the
// gap from the last of them to `to`.
int64_t largestGapTo(const std::vector<int64_t>& times, int64_t to)
{
    int64_t largest = 0;
    for (size_t i = 1; i < times.size() && times[i] <= to; ++i)
        largest = std::max(largest, times[i] - times[i - 1]);
    int64_t last = times.empty() ? to : times.front();
    for (int64_t time : times)
        if (time <= to)
            last = time;
    return std::max(largest, to - last);
}

int64_t eventCount(HistoryStore& store, int64_t from, int64_t to)
{
    return static_cast<int64_t>(store.readEvents(from, to, false).size());
}

TEST_F(HistoryProgramTest, AHistorySaveFromTheMenuIsACaptureOfTheDemosEvents)
{
    measure();
    if (HasFatalFailure())
        return;

    const std::string writable = std::string(std::getenv("TREVALO_TEST_TMP")) + "/program/";
    std::filesystem::create_directories(writable);
    const std::string live = writable + "Trevalo/TEMP/history.db";
    const std::string saved = writable + "Trevalo/demo run.db";

    const Window window = startRecording(writable);
    ASSERT_NE(window, 0u);
    std::this_thread::sleep_for(kSettle);

    openHistoryMenu(window);
    saveAs(window, "demo run");
    ASSERT_TRUE(waitForSaveThenClose(window, saved)) << "no capture file " << saved;

    // The saved capture holds sweeps, and every event the live database
    // recorded over the saved span.
    HistoryStore capture;
    ASSERT_TRUE(capture.open(saved));
    const int64_t first = capture.earliestEventTimestamp();
    const int64_t last = capture.latestEventTimestamp();
    ASSERT_GE(first, 0);
    int sweeps = 0;
    for (const EventRecord& event : capture.readEvents(first, last, false))
        sweeps += event.event_type == EventRecord::Spectrum;
    EXPECT_GT(sweeps, 0);
    HistoryStore recorded;
    ASSERT_TRUE(recorded.open(live));
    EXPECT_EQ(eventCount(capture, first, last), eventCount(recorded, first, last));
}

// History -> Save while another program holds the live database's write
// lock (an SQLite browser with a change pending): the save waits for the
// readings that the lock holds back, making no file while it is held, and
// once the lock is let go the file holds every reading the live database
// recorded before the click, those of the hold included, where it held
// those written before the hold began and said "Capture Saved".
TEST_F(HistoryProgramTest, ASaveDuringAnotherProgramsLockHoldsEveryReadingBeforeItsClick)
{
    measure();
    if (HasFatalFailure())
        return;
    const std::string writable = std::string(std::getenv("TREVALO_TEST_TMP")) + "/program-held/";
    std::filesystem::create_directories(writable);
    const std::string live = writable + "Trevalo/TEMP/history.db";
    const std::string saved = writable + "Trevalo/held.db";
    const Window window = startRecording(writable);
    ASSERT_NE(window, 0u);
    openHistoryMenu(window);

    int64_t heldFrom = 0;
    int64_t beforeSave = 0;
    {
        programtest::HeldWriteLock lock(live);
        ASSERT_TRUE(lock.held());
        heldFrom = nowMilliseconds();
        // Sweeps of the hold wait in the program's queue.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        beforeSave = nowMilliseconds();
        saveAs(window, "held");
        std::this_thread::sleep_for(std::chrono::seconds(3));
        EXPECT_FALSE(std::filesystem::exists(saved)) << "saved while readings recorded before it were held back";
    }
    ASSERT_TRUE(waitForSaveThenClose(window, saved)) << "no capture file " << saved;

    HistoryStore capture;
    ASSERT_TRUE(capture.open(saved));
    HistoryStore recorded;
    ASSERT_TRUE(recorded.open(live));
    const int64_t first = capture.earliestEventTimestamp();
    ASSERT_GE(first, 0);
    ASSERT_GT(eventCount(recorded, heldFrom, beforeSave), 0) << "no sweep was recorded during the hold";
    EXPECT_EQ(eventCount(capture, first, beforeSave), eventCount(recorded, first, beforeSave));
}

// History -> Save while another program holds the live database's write
// lock, the name typed, OK on the "Saving" alert, then Demo -> Hardware,
// another model (which starts a new history, emptying the database) while
// the lock is still held: once it is let go, the file holds every sweep the
// demo recorded up to the click on Save, the held ones included, where it
// held none and said "Capture Saved".
TEST_F(HistoryProgramTest, ASaveClickedDuringALockHoldsEverySweepUpToItsClickWhateverIsDoneAfter)
{
    // Demo -> Hardware, and on its wheel the model beside the current one,
    // as the demo shows them (no accessory attached).
    AppState::getInstance()->accessoryConnected = false;
    const Point demoButton = pixel(centreOf(bar()->demoButton()));
    menutest::clickAt(centreOf(bar()->demoButton()));
    run(0.6f);
    auto* demo = dynamic_cast<DemoMenu*>(controller->topMenu());
    ASSERT_NE(demo, nullptr);
    const Point hardware = pixel(centreOf(demo->widgets().hardwareButton));
    menutest::clickAt(centreOf(demo->widgets().hardwareButton));
    run(0.6f);
    auto* picker = dynamic_cast<PickerViewMenu*>(controller->topMenu());
    ASSERT_NE(picker, nullptr);
    const unsigned current = DemoMenu::modelToRow(AppState::getInstance()->demo.demoModel);
    ui::Widget* next = picker->wheel(0)->getItem(current > 0 ? current - 1 : current + 1);
    ASSERT_NE(next, nullptr);
    const Point nextModel = pixel(centreOf(next));
    // A point of the graphs beside both, left of them.
    const Point beside{40, 320};
    for (Node* menu : {static_cast<Node*>(picker), static_cast<Node*>(demo)})
        ASSERT_FALSE(menu->getBoundingBox().containsPoint(Vec2(beside.x, kWindowHeight - beside.y)))
            << "the point beside the menus lies on one";
    controller->closeAllMenus();
    run(0.6f);
    measure();
    if (HasFatalFailure())
        return;
    // The replay handle with the replay bar out.
    const Point handleOut = pixel(centreOf(bar()->pauseButton()));

    const std::string writable = std::string(std::getenv("TREVALO_TEST_TMP")) + "/program-point/";
    std::filesystem::create_directories(writable);
    const std::string database = writable + "Trevalo/TEMP/history.db";
    const std::string saved = writable + "Trevalo/point.db";
    // The alert's OK, wherever the count of readings it names (unknown
    // here) moves it: each place is clicked at once, the ones that miss
    // the button falling on the alert, which takes every click until it
    // is gone.
    std::vector<Point> oks;
    for (const std::string& message :
         {formatString(localizedString("CAPTURE_MENU_SAVE_WAITING_LOCKED_ONE_ALERT_MSG").c_str(), database.c_str()),
          formatString(localizedString("CAPTURE_MENU_SAVE_WAITING_LOCKED_ALERT_MSG").c_str(), "8", database.c_str()),
          formatString(localizedString("CAPTURE_MENU_SAVE_WAITING_LOCKED_ALERT_MSG").c_str(), "88", database.c_str()),
          formatString(localizedString("CAPTURE_MENU_SAVE_WAITING_LOCKED_ALERT_MSG").c_str(), "888",
                       database.c_str())}) {
        const Point ok = okOf("CAPTURE_MENU_SAVE_WAITING_ALERT_TITLE", message);
        if (std::none_of(oks.begin(), oks.end(), [&ok](const Point& at) { return at.x == ok.x && at.y == ok.y; }))
            oks.push_back(ok);
    }

    const Window window = startRecording(writable);
    ASSERT_NE(window, 0u);
    openHistoryMenu(window);

    int64_t heldFrom = 0;
    int64_t clicked = 0;
    {
        programtest::HeldWriteLock lock(database);
        ASSERT_TRUE(lock.held());
        heldFrom = nowMilliseconds();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        clicked = nowMilliseconds();
        saveAs(window, "point");
        std::this_thread::sleep_for(std::chrono::seconds(1));
        for (const Point& ok : oks)
            programtest::click(display, window, ok.x, ok.y);
        std::this_thread::sleep_for(kSettle);
        // A touch beside the history menu closes it; the handle dragged to
        // the right takes the replay bar in; then Demo, Hardware, the next
        // model on the wheel; a touch beside the picker closes it, which
        // picks that model, and another the menu.
        programtest::click(display, window, outside.x, outside.y);
        std::this_thread::sleep_for(kSettle);
        programtest::drag(display, window, handleOut.x, handleOut.y, handleOut.x + 500, handleOut.y, 8,
                          std::chrono::milliseconds(500));
        std::this_thread::sleep_for(kSettle);
        for (const Point& at : {demoButton, hardware, nextModel, beside, beside}) {
            programtest::click(display, window, at.x, at.y);
            std::this_thread::sleep_for(kSettle);
        }
        // The demo starts over with the new model and a new history, which
        // waits for the lock too.
        std::this_thread::sleep_for(std::chrono::seconds(6));
        EXPECT_FALSE(std::filesystem::exists(saved)) << "saved while the sweeps of the click were held back";
    }
    ASSERT_TRUE(waitForSaveThenClose(window, saved)) << "no capture file " << saved;
    ASSERT_LT(programtest::countRows(database, "SELECT count(*) FROM EVENTS WHERE timestamp < " +
                                                   std::to_string(clicked) + ";"),
              3)
        << "the new model started no new history: the test shows nothing";

    const std::vector<int64_t> times = sweepTimes(saved);
    ASSERT_GE(times.size(), 3u) << "the file lacks the sweeps recorded before the click";
    EXPECT_LT(times.front(), heldFrom) << "the file lacks the sweeps recorded before the lock";
    std::vector<int64_t> gaps;
    for (size_t i = 1; i < times.size(); ++i)
        gaps.push_back(times[i] - times[i - 1]);
    std::nth_element(gaps.begin(), gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() / 2), gaps.end());
    const int64_t period = gaps[gaps.size() / 2];
    EXPECT_LE(largestGapTo(times, clicked), 2 * period + 250)
        << "sweeps recorded up to the click are missing (the demo sweeps every " << period << " ms)";
}

// On a disk that takes 100 ms for every write of the live database, a save
// is made within seconds of its click, once the readings recorded up to it
// are written, and holds them all, where it waited for the writer's slow
// commits for a minute or more.
TEST_F(HistoryProgramTest, ASaveOnASlowDiskIsMadeOnceItsReadingsAreWritten)
{
    measure();
    if (HasFatalFailure())
        return;
    const std::string writable = std::string(std::getenv("TREVALO_TEST_TMP")) + "/program-slow/";
    const std::string folder = writable + "Trevalo/";
    std::filesystem::create_directories(folder);
    const std::string saved = folder + "slow.db";
    programtest::StartOptions options;
    options.environment = {{"LD_PRELOAD", TREVALO_SLOW_WRITES_LIBRARY},
                           {"TREVALO_SLOW_WRITES_PREFIX", "history.db"},
                           {"TREVALO_SLOW_WRITES_MS", "100"}};
    const Window window = startRecording(writable, 5, std::chrono::seconds(60), options);
    ASSERT_NE(window, 0u);
    openHistoryMenu(window);
    const int64_t clicked = nowMilliseconds();
    saveAs(window, "slow");
    ASSERT_TRUE(waitForSaveThenClose(window, saved, std::chrono::seconds(20)))
        << "no capture file within 20 s of the name";

    const std::vector<int64_t> times = sweepTimes(saved);
    ASSERT_GE(times.size(), 3u);
    EXPECT_LE(largestGapTo(times, clicked), 2000) << "sweeps recorded up to the click are missing";
}

// History -> Save, and the name entry left open while the demo records:
// the save's copy is made at the click, and nothing of the live database is
// held for it while the name is typed, so that another program's
// checkpoint folds every frame of the live database's log in (as the
// program's own checkpoints do once the log has grown to a checkpoint's
// worth), where the snapshot of the click, held until the name, kept every
// frame committed since out of reach and the log grew at the recording's
// pace for as long as the entry stayed open. Named at last, the file holds
// every sweep up to the click and none after it.
TEST_F(HistoryProgramTest, ANameEntryLeftOpenHoldsNoCheckpointOfTheLiveDatabaseBack)
{
    measure();
    if (HasFatalFailure())
        return;
    const std::string writable = std::string(std::getenv("TREVALO_TEST_TMP")) + "/program-entry/";
    std::filesystem::create_directories(writable);
    const std::string live = writable + "Trevalo/TEMP/history.db";
    const std::string saved = writable + "Trevalo/entry.db";
    const Window window = startRecording(writable, 3);
    ASSERT_NE(window, 0u);
    openHistoryMenu(window);
    const int64_t clicked = nowMilliseconds();
    programtest::click(display, window, save.x, save.y);
    std::this_thread::sleep_for(kSettle);

    // The entry open, the demo goes on recording; another program folds
    // the log in now and then, as far as the program's readers let it.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(live.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_busy_timeout(other, 100);
    // Read once, so that it knows the log.
    ASSERT_EQ(sqlite3_exec(other, "SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr), SQLITE_OK);
    bool foldedWhole = false;
    int lastLog = 0;
    int lastFolded = 0;
    for (const auto until = programtest::Clock::now() + std::chrono::seconds(6); programtest::Clock::now() < until;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (!foldedWhole &&
            sqlite3_wal_checkpoint_v2(other, "main", SQLITE_CHECKPOINT_PASSIVE, &lastLog, &lastFolded) == SQLITE_OK)
            foldedWhole = lastLog > 0 && lastFolded == lastLog;
    }
    sqlite3_close(other);
    EXPECT_TRUE(foldedWhole) << "the log held " << lastLog << " frames, of which only " << lastFolded
                             << " could be folded in";

    programtest::click(display, window, nameBox.x, nameBox.y);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(programtest::typeText(display, window, "entry"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    programtest::click(display, window, outside.x, outside.y);
    ASSERT_TRUE(waitForSaveThenClose(window, saved)) << "no capture file " << saved;
    const std::vector<int64_t> times = sweepTimes(saved);
    ASSERT_GE(times.size(), 3u);
    EXPECT_LE(largestGapTo(times, clicked), 2000) << "sweeps recorded up to the click are missing";
    // The click reaches the program a moment after it is sent.
    EXPECT_LT(times.back(), clicked + 1000) << "the file holds sweeps recorded after the click";
}

// The trim guide's end dragged back, so that its range ends seconds before
// now, then another program holds the live database's write lock while the
// demo records: History -> Save Range is made at once during the hold, the
// readings the lock holds back all lying after the range, and holds the
// range as the live database recorded it; where it waited for every reading
// recorded before the click, the range's or not, and came only once the
// lock went.
TEST_F(HistoryProgramTest, ASaveOfAPastRangeDuringALockIsMadeAtOnce)
{
    measure();
    if (HasFatalFailure())
        return;
    // The trim guide's markers on the replay bar, with the range pinned to
    // the window's ends: the end is dragged halfway to the start.
    AppState* state = AppState::getInstance();
    state->replayTrimGuide = true;
    state->recordedStart = state->recordedEnd.load() - 20000;
    bar()->showReplayBar(false);
    run(0.6f);
    const Point from = pixel(centreOf(bar()->replayBar()->fromMarker()));
    const Point to = pixel(centreOf(bar()->replayBar()->toMarker()));
    state->replayTrimGuide = false;
    ASSERT_GT(to.x - from.x, 100) << "no room on the replay bar to drag the range's end";

    const std::string writable = std::string(std::getenv("TREVALO_TEST_TMP")) + "/program-range/";
    std::filesystem::create_directories(writable);
    const std::string live = writable + "Trevalo/TEMP/history.db";
    const std::string saved = writable + "Trevalo/range.db";
    const Window window = startRecording(writable, 3);
    ASSERT_NE(window, 0u);
    std::this_thread::sleep_for(std::chrono::seconds(6));
    openHistoryMenu(window);
    programtest::click(display, window, trimGuide.x, trimGuide.y);
    std::this_thread::sleep_for(kSettle);
    programtest::click(display, window, outside.x, outside.y);
    std::this_thread::sleep_for(kSettle);
    const int64_t dragged = nowMilliseconds();
    programtest::drag(display, window, to.x, to.y, (from.x + to.x) / 2, to.y, 8, std::chrono::milliseconds(500));
    std::this_thread::sleep_for(kSettle);

    int64_t heldFrom = 0;
    {
        programtest::HeldWriteLock lock(live);
        ASSERT_TRUE(lock.held());
        heldFrom = nowMilliseconds();
        // Sweeps of the hold, all after the range, wait in the program's
        // queue.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        programtest::click(display, window, capture.x, capture.y);
        std::this_thread::sleep_for(kSettle);
        programtest::click(display, window, trimSave.x, trimSave.y);
        std::this_thread::sleep_for(kSettle);
        programtest::click(display, window, nameBox.x, nameBox.y);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_TRUE(programtest::typeText(display, window, "range"));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        programtest::click(display, window, outside.x, outside.y);
        for (const auto until = programtest::Clock::now() + std::chrono::seconds(8);
             !std::filesystem::exists(saved) && programtest::Clock::now() < until;)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_TRUE(std::filesystem::exists(saved)) << "the save of the past range waited for the lock";
    }
    ASSERT_TRUE(waitForSaveThenClose(window, saved)) << "no capture file " << saved;

    const std::vector<int64_t> times = sweepTimes(saved);
    ASSERT_GE(times.size(), 3u);
    EXPECT_LT(times.back(), dragged) << "the range's end was not dragged back";
    HistoryStore capture;
    ASSERT_TRUE(capture.open(saved));
    HistoryStore recorded;
    ASSERT_TRUE(recorded.open(live));
    const int64_t first = capture.earliestEventTimestamp();
    const int64_t last = capture.latestEventTimestamp();
    EXPECT_EQ(eventCount(capture, first, last), eventCount(recorded, first, last));
    EXPECT_LT(last, heldFrom);
}

// History -> Save, "ab" typed, then Enter (Return, or the keypad's) and
// "cd": Enter closes the name entry as a touch beside it does, and the
// capture is saved as "ab"; what is typed after Enter names nothing.
TEST_F(HistoryProgramTest, EnterClosesTheNameEntryAndSavesUnderTheNameTypedBeforeIt)
{
    measure();
    if (HasFatalFailure())
        return;
    const struct {
        const char* name;
        KeySym key;
    } keys[] = {{"Return", XK_Return}, {"keypad Enter", XK_KP_Enter}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        const std::string writable =
            std::string(std::getenv("TREVALO_TEST_TMP")) + "/program-enter-" + std::to_string(k.key) + "/";
        const std::string folder = writable + "Trevalo/";
        std::filesystem::create_directories(writable);
        const Window window = startOn(writable);
        ASSERT_NE(window, 0u) << "the program's window did not appear (or there is no X display)";
        ASSERT_GT(programtest::waitForRows(folder + "TEMP/history.db", "SELECT count(*) FROM EVENTS WHERE event_type = 2;",
                                           kDataBudget),
                  0)
            << "the demo recorded no sweeps";
        std::this_thread::sleep_for(kSettle);

        openHistoryMenu(window);
        typeSaveName(window, "ab");
        ASSERT_TRUE(programtest::pressKey(display, window, k.key));
        ASSERT_TRUE(programtest::typeText(display, window, "cd"));
        ASSERT_TRUE(waitForSaveThenClose(window, folder + "ab.db")) << "no capture file ab.db";
        for (const std::string& name : menutest::folderNames(folder))
            EXPECT_EQ(name.find("cd"), std::string::npos) << "the keys after Enter named " << name;
    }
}

// The program killed while it records leaves its live database with rows
// in the log beside it. Moved into the data folder with the log and the
// log's index, as a user rescuing the recording does, and opened from the
// history menu of the program started again, it replays, and a save holds
// every event SQLite reads in the three files; the capture, its log and
// the log's index are as they were, with nothing new beside them.
TEST_F(HistoryProgramTest, ARecordingLeftByAKilledProgramOpensAndSavesWhole)
{
    measure();
    if (HasFatalFailure())
        return;
    const Rescued rescued = leaveKilledRecording("program-killed");
    ASSERT_GT(rescued.recorded, 0);
    const std::string& crashed = rescued.capture;

    const Window window = startOn(rescued.writable);
    ASSERT_NE(window, 0u) << "the program's window did not appear again";
    std::this_thread::sleep_for(kSettle);
    openTheOnlyCapture(window);
    ASSERT_TRUE(waitForThread("capture-open", false, std::chrono::seconds(20))) << "the capture was not read through";
    std::this_thread::sleep_for(kSettle);
    saveAs(window, "rescued");
    const std::string saved = rescued.folder + "rescued.db";
    ASSERT_TRUE(waitForSaveThenClose(window, saved)) << "no capture file " << saved;

    EXPECT_EQ(programtest::countRows(saved, "SELECT count(*) FROM EVENTS;"), rescued.recorded);
    EXPECT_EQ(menutest::readFile(crashed), rescued.file);
    EXPECT_EQ(menutest::readFile(crashed + "-wal"), rescued.log);
    EXPECT_EQ(menutest::readFile(crashed + "-shm"), rescued.index);
    std::vector<std::string> besideIt;
    for (const std::string& name : menutest::folderNames(rescued.folder))
        if (name.rfind("crashed.db", 0) == 0)
            besideIt.push_back(name);
    EXPECT_EQ(besideIt, (std::vector<std::string>{"crashed.db", "crashed.db-shm", "crashed.db-wal"}));
    for (const std::string& name : menutest::folderNames(rescued.folder + "TEMP"))
        EXPECT_EQ(name.rfind(".replay-", 0), std::string::npos) << "the copy read was left in TEMP: " << name;
}

// The recording a killed program left, rescued into the data folder as
// above, replays in the program started again; then another program opens
// it read-only and reads it, as a script or an SQLite browser does. Its
// SQLite, the first to open the log, rebuilds the log's index, rewriting
// its header, and leaves the capture and its log as they were: the replay
// goes on, standard error saying nothing of a write, and a save of it
// holds every event.
TEST_F(HistoryProgramTest, ARecordingLeftByAKilledProgramReplaysOnWhileAnotherProgramReadsIt)
{
    measure();
    if (HasFatalFailure())
        return;
    const Rescued rescued = leaveKilledRecording("program-read");
    ASSERT_GT(rescued.recorded, 0);
    const std::string& crashed = rescued.capture;

    programtest::StartOptions options;
    options.errorsPath = rescued.writable + "errors.txt";
    const Window window = startOn(rescued.writable, options);
    ASSERT_NE(window, 0u) << "the program's window did not appear again";
    std::this_thread::sleep_for(kSettle);
    openTheOnlyCapture(window);
    ASSERT_TRUE(waitForTheOpen()) << "the capture was not read through";
    ASSERT_TRUE(holdsACopy(child)) << "the capture is not replayed from a copy";
    EXPECT_TRUE(holdsOpen(child, crashed)) << "the capture replayed is not watched";

    OtherWriter reader("file:" + crashed + "?mode=ro", "SELECT count(*) FROM EVENTS;");
    ASSERT_EQ(reader.said(), "ready");
    EXPECT_NE(menutest::readFile(crashed + "-shm").substr(0, 96), rescued.index.substr(0, 96))
        << "the index was not rebuilt";
    // The replay's steps look at the capture meanwhile, the reader's
    // connection open, then closed.
    std::this_thread::sleep_for(kSettle);
    EXPECT_EQ(reader.end(), 0);
    std::this_thread::sleep_for(kSettle);
    EXPECT_EQ(menutest::readFile(options.errorsPath).find("was written by another program"), std::string::npos)
        << menutest::readFile(options.errorsPath);
    saveAs(window, "read");
    const std::string saved = rescued.folder + "read.db";
    ASSERT_TRUE(waitForSaveThenClose(window, saved)) << "no capture file " << saved;
    EXPECT_EQ(programtest::countRows(saved, "SELECT count(*) FROM EVENTS;"), rescued.recorded);
    EXPECT_EQ(menutest::readFile(crashed), rescued.file);
    EXPECT_EQ(menutest::readFile(crashed + "-wal"), rescued.log);
}

// The data folder renamed while the program records: the recording goes
// on into its database under the new name, and History -> Save still saves
// it, into the data folder made again under its own name, with every event
// recorded before and after the rename.
TEST_F(HistoryProgramTest, TheRecordingStaysSaveableAfterTheDataFolderIsRenamed)
{
    measure();
    if (HasFatalFailure())
        return;
    namespace fs = std::filesystem;
    const std::string writable = std::string(std::getenv("TREVALO_TEST_TMP")) + "/program-renamed/";
    fs::create_directories(writable);
    const Window window = startOn(writable);
    ASSERT_NE(window, 0u) << "the program's window did not appear (or there is no X display)";
    const std::string sweeps = "SELECT count(*) FROM EVENTS WHERE event_type = 2;";
    ASSERT_GT(programtest::waitForRows(writable + "Trevalo/TEMP/history.db", sweeps, kDataBudget), 0)
        << "the demo recorded no sweeps";
    std::this_thread::sleep_for(kSettle);

    fs::rename(writable + "Trevalo", writable + "Trevalo moved");
    const std::string live = writable + "Trevalo moved/TEMP/history.db";
    const int atTheRename = programtest::countRows(live, sweeps);
    for (auto until = programtest::Clock::now() + kDataBudget;
         programtest::countRows(live, sweeps) <= atTheRename && programtest::Clock::now() < until;)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const int recorded = programtest::countRows(live, sweeps);
    ASSERT_GT(recorded, atTheRename) << "the recording stopped at the rename";

    openHistoryMenu(window);
    saveAs(window, "after the rename");
    const std::string saved = writable + "Trevalo/after the rename.db";
    ASSERT_TRUE(waitForSaveThenClose(window, saved)) << "no capture file " << saved;
    EXPECT_GE(programtest::countRows(saved, sweeps), recorded);
    for (const std::string& folder : std::vector<std::string>{writable + "Trevalo", writable + "Trevalo moved"})
        for (const std::string& name : menutest::folderNames(folder))
            EXPECT_EQ(name.rfind(".capture-save-", 0), std::string::npos) << folder << " holds " << name;
}

// A large capture picked from the history menu, and SIGTERM as soon as its
// read has begun: the program ends cleanly without reading the file to its
// end, in less than half the time the whole read takes here (itself
// measured first: a loaded machine slows both alike).
TEST_F(HistoryProgramTest, ASigtermWhileACaptureOpensEndsTheProgramWithoutReadingItThrough)
{
    measure();
    if (HasFatalFailure())
        return;
    const std::string writable = std::string(std::getenv("TREVALO_TEST_TMP")) + "/program-open/";
    std::filesystem::create_directories(writable + "Trevalo");
    const std::string big = writable + "Trevalo/big.db";
    writeTinyEventCapture(big, 6'000'000);
    if (HasFatalFailure())
        return;
    const auto reading = programtest::Clock::now();
    ASSERT_TRUE(HistoryRecorder().open(big));
    const double readSeconds = std::chrono::duration<double>(programtest::Clock::now() - reading).count();

    const Window window = startOn(writable);
    ASSERT_NE(window, 0u) << "the program's window did not appear (or there is no X display)";
    std::this_thread::sleep_for(kSettle);

    openTheOnlyCapture(window);
    ASSERT_TRUE(waitForThread("capture-open", true, std::chrono::seconds(10))) << "the capture's read did not begin";

    const double closeSeconds = closeBySigterm();
    std::cout << "the whole read: " << readSeconds << " s; SIGTERM to exit: " << closeSeconds << " s\n";
    EXPECT_LT(closeSeconds, readSeconds / 2) << "closing waited for the capture's read";
}

// A large capture replayed and saved from the history menu, and SIGTERM as
// soon as the save has begun (its copy begins with the click on Save, as the
// name entry opens): the program ends cleanly at once, as it does when idle
// (the half second closing may take is the benchmark's), and leaves no
// file, nor the copy's temporary.
TEST_F(HistoryProgramTest, ASigtermWhileACaptureIsSavedEndsTheProgramAtOnceLeavingNoFile)
{
    measure();
    if (HasFatalFailure())
        return;
    const std::string writable = std::string(std::getenv("TREVALO_TEST_TMP")) + "/program-save/";
    const std::string folder = writable + "Trevalo/";
    std::filesystem::create_directories(folder);
    writeTinyEventCapture(folder + "big.db", 3'000'000);
    if (HasFatalFailure())
        return;

    const Window window = startOn(writable);
    ASSERT_NE(window, 0u) << "the program's window did not appear (or there is no X display)";
    std::this_thread::sleep_for(kSettle);

    // The capture replays once read through.
    openTheOnlyCapture(window);
    ASSERT_TRUE(waitForThread("capture-open", true, std::chrono::seconds(10))) << "the capture's read did not begin";
    ASSERT_TRUE(waitForThread("capture-open", false, std::chrono::seconds(20))) << "the capture was not read through";
    std::this_thread::sleep_for(kSettle);
    const std::vector<std::string> before = menutest::folderNames(folder);

    programtest::click(display, window, save.x, save.y);
    ASSERT_TRUE(waitForThread("capture-save", true, std::chrono::seconds(10))) << "the save did not begin";

    const double closeSeconds = closeBySigterm();
    std::cout << "SIGTERM during the save to exit: " << closeSeconds << " s\n";
    EXPECT_LT(closeSeconds, 5.0) << "closing waited for the save";
    EXPECT_EQ(menutest::folderNames(folder), before) << "the save left a file";
}

// A capture in WAL mode in the data folder, its latest rows in the log of
// another program that keeps its connection (a "-wal" and a "-shm" beside
// the file), picked from the history menu while that program holds its
// write lock with an insert pending: the open is refused, the program
// holding neither the capture nor a copy of it. Once that program has
// committed, the capture replays from a copy, the program holding the
// capture too, which it watches. That program then commits a hundred events
// and closes, which folds its log into the file and removes the log and
// its index: standard error says the capture was written while it was
// replayed, and a save of the replay, once the alert is answered, makes no
// file; Live then saves.
TEST_F(HistoryProgramTest, ACaptureInWalModeIsRefusedWhileWrittenAndItsReplayEndsWhenItsWriterCommitsAndCloses)
{
    measure();
    if (HasFatalFailure())
        return;
    const Point beingWrittenOk =
        okOf("CAPTURE_MENU_OPEN_FAILED_ALERT_TITLE", localizedString("CAPTURE_MENU_OPEN_BEING_WRITTEN_ALERT_MSG"));
    const Point changedOk = okOf("REPLAY_CHANGED_ALERT_TITLE",
                                 formatString(localizedString("REPLAY_CHANGED_ALERT_MSG").c_str(), "shared.db"));
    const Point saveFailedOk =
        okOf("CAPTURE_MENU_SAVE_FAILED_ALERT_TITLE", localizedString("CAPTURE_MENU_SAVE_CHANGED_ALERT_MSG"));
    namespace fs = std::filesystem;
    const std::string writable = std::string(std::getenv("TREVALO_TEST_TMP")) + "/program-wal/";
    const std::string folder = writable + "Trevalo/";
    fs::create_directories(folder);
    const std::string shared = folder + "shared.db";
    writeTinyEventCapture(shared, 1000);
    if (HasFatalFailure())
        return;
    const int events = programtest::countRows(shared, "SELECT count(*) FROM EVENTS;");
    OtherWriter writer(shared, "PRAGMA journal_mode=WAL; " + insertEvents(100) + " BEGIN IMMEDIATE; " +
                                   insertEvents(1));
    ASSERT_EQ(writer.said(), "ready");
    ASSERT_GT(fs::file_size(shared + "-wal"), 0u);
    ASSERT_TRUE(fs::exists(shared + "-shm"));

    programtest::StartOptions options;
    options.errorsPath = writable + "errors.txt";
    const Window window = startOn(writable, options);
    ASSERT_NE(window, 0u) << "the program's window did not appear (or there is no X display)";
    std::this_thread::sleep_for(kSettle);
    openTheOnlyCapture(window);
    ASSERT_TRUE(waitForTheOpen()) << "the capture's open did not end";
    EXPECT_FALSE(holdsOpen(child, shared)) << "the capture being written was opened";
    EXPECT_FALSE(holdsACopy(child)) << "the capture being written was copied";
    programtest::click(display, window, beingWrittenOk.x, beingWrittenOk.y);
    std::this_thread::sleep_for(kSettle);

    ASSERT_EQ(writer.run("COMMIT;"), "ready");
    programtest::click(display, window, open.x, open.y);
    std::this_thread::sleep_for(kSettle);
    programtest::click(display, window, select.x, select.y);
    ASSERT_TRUE(waitForTheOpen()) << "the capture's open did not end";
    ASSERT_TRUE(holdsACopy(child)) << "the capture is not replayed from a copy";
    EXPECT_TRUE(holdsOpen(child, shared)) << "the capture replayed from a copy is not watched";

    ASSERT_EQ(writer.run(insertEvents(100)), "ready");
    EXPECT_EQ(writer.end(), 0);
    EXPECT_FALSE(fs::exists(shared + "-wal")) << "the writer's close did not fold its log in";
    const std::string said = "trevalo: " + shared + " was written by another program while it was replayed";
    bool told = false;
    for (const auto until = programtest::Clock::now() + std::chrono::seconds(10);
         !told && programtest::Clock::now() < until;
         std::this_thread::sleep_for(std::chrono::milliseconds(100)))
        told = menutest::readFile(options.errorsPath).find(said) != std::string::npos;
    EXPECT_TRUE(told) << "standard error did not say that the replayed capture was written:\n"
                      << menutest::readFile(options.errorsPath);
    EXPECT_EQ(programtest::countRows(shared, "SELECT count(*) FROM EVENTS;"), events + 201);
    std::this_thread::sleep_for(kSettle);
    programtest::click(display, window, changedOk.x, changedOk.y);
    std::this_thread::sleep_for(kSettle);

    saveAs(window, "replayed");
    std::this_thread::sleep_for(kSettle);
    programtest::click(display, window, saveFailedOk.x, saveFailedOk.y);
    std::this_thread::sleep_for(kSettle);
    programtest::click(display, window, live.x, live.y);
    std::this_thread::sleep_for(kSettle);
    saveAs(window, "live");
    EXPECT_TRUE(waitForSaveThenClose(window, folder + "live.db")) << "Live did not save";
    EXPECT_FALSE(fs::exists(folder + "replayed.db")) << "the replay of a changed capture was saved";
}

// The only capture of the data folder, listed by the history menu's file
// picker, swapped for a symbolic link to a capture outside the data folder
// while the picker is open: Select refuses it, the program never opening
// the link's target. The capture put back, Select replays it.
TEST_F(HistoryProgramTest, ACaptureSwappedForALinkWhileThePickerListsItIsNotFollowed)
{
    measure();
    if (HasFatalFailure())
        return;
    const Point refusedOk =
        okOf("CAPTURE_MENU_OPEN_FAILED_ALERT_TITLE",
             formatString(localizedString("CAPTURE_MENU_OPEN_NOT_REGULAR_ALERT_MSG").c_str(), "site.db",
                          localizedString("CAPTURE_MENU_OPEN_LINK_REASON").c_str()));
    namespace fs = std::filesystem;
    const std::string writable = std::string(std::getenv("TREVALO_TEST_TMP")) + "/program-link/";
    const std::string folder = writable + "Trevalo/";
    fs::create_directories(folder);
    fs::create_directories(writable + "outside");
    const std::string site = folder + "site.db";
    const std::string outside = writable + "outside/big.db";
    writeTinyEventCapture(site, 1000);
    writeTinyEventCapture(outside, 100'000);
    if (HasFatalFailure())
        return;

    const Window window = startOn(writable);
    ASSERT_NE(window, 0u) << "the program's window did not appear (or there is no X display)";
    std::this_thread::sleep_for(kSettle);
    openHistoryMenu(window);
    programtest::click(display, window, open.x, open.y);
    std::this_thread::sleep_for(kSettle);
    fs::rename(site, writable + "site.db");
    fs::create_symlink(outside, site);
    {
        const testsupport::OpenWatch targetOpens(outside);
        programtest::click(display, window, select.x, select.y);
        ASSERT_TRUE(waitForTheOpen()) << "the capture's open did not end";
        EXPECT_FALSE(targetOpens.opened()) << "the link's target was opened";
        EXPECT_FALSE(holdsOpen(child, outside));
    }
    programtest::click(display, window, refusedOk.x, refusedOk.y);
    std::this_thread::sleep_for(kSettle);

    fs::remove(site);
    fs::rename(writable + "site.db", site);
    programtest::click(display, window, open.x, open.y);
    std::this_thread::sleep_for(kSettle);
    programtest::click(display, window, select.x, select.y);
    ASSERT_TRUE(waitForTheOpen()) << "the capture's open did not end";
    EXPECT_TRUE(holdsOpen(child, site)) << "the capture put back was not replayed";
}

// How a test asks the program to close.
enum class CloseBy { Sigterm, DisplayLoss };

class DenseLoadClose : public HistoryProgramTest, public ::testing::WithParamInterface<CloseBy> {};

// A capture of 750,000 sweeps over a second and a half, replayed to its end,
// then its whole range loaded again at once, as a change of the
// waterfall's duration (the Down key) asks: SIGTERM, or the display going
// away, while that load runs ends the program cleanly in less than half
// the time a read of the range's events takes here (itself measured
// first: a loaded machine slows both alike), where it waited for the whole
// load before. (The half second it takes is the benchmark's.)
TEST_P(DenseLoadClose, TheProgramEndsWithoutWaitingForTheLoad)
{
    constexpr int64_t kEvents = 750'000;
    constexpr int64_t kPerMs = 500;
    // The replay plays through the second and a half, and a second more.
    constexpr auto kPlayedThrough = std::chrono::milliseconds(kEvents / kPerMs + 1000);
    measure();
    if (HasFatalFailure())
        return;
    const std::string writable = std::string(std::getenv("TREVALO_TEST_TMP")) + "/program-dense/";
    std::filesystem::create_directories(writable + "Trevalo");
    const std::string dense = writable + "Trevalo/dense.db";
    writeDenseCapture(dense, kEvents, kPerMs);
    if (HasFatalFailure())
        return;
    const double readSeconds = secondsToReadEvery(dense);

    std::optional<programtest::PrivateDisplay> own;
    std::optional<programtest::XConnection> ownConnection;
    programtest::StartOptions options;
    if (GetParam() == CloseBy::DisplayLoss) {
        own.emplace();
        ASSERT_FALSE(own->name().empty()) << "no X server of the test's own";
        ownConnection.emplace(own->name().c_str());
        ASSERT_NE(ownConnection->display, nullptr) << "cannot open " << own->name();
        display = ownConnection->display;
        options.display = own->name();
    }
    const Window window = startOn(writable, options);
    ASSERT_NE(window, 0u) << "the program's window did not appear (or there is no X display)";
    std::this_thread::sleep_for(kSettle);
    openTheOnlyCapture(window);
    ASSERT_TRUE(waitForThread("capture-open", true, std::chrono::seconds(10))) << "the capture's read did not begin";
    ASSERT_TRUE(waitForThread("capture-open", false, std::chrono::seconds(30))) << "the capture was not read through";
    std::this_thread::sleep_for(kPlayedThrough);
    // A touch beside the history menu closes it; the key then reaches the
    // waterfall, and the next data step loads the whole range.
    programtest::click(display, window, outside.x, outside.y);
    std::this_thread::sleep_for(kSettle);
    ASSERT_TRUE(programtest::pressKey(display, window, XK_Down));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    const auto asked = programtest::Clock::now();
    if (GetParam() == CloseBy::Sigterm) {
        ASSERT_EQ(kill(child, SIGTERM), 0);
    } else {
        // The test's connection goes first: Xlib would end the test with it.
        display = x.display;
        ownConnection.reset();
        own->end();
    }
    const int exitCode = programtest::waitForExit(child, programtest::kCloseBudget);
    if (exitCode != -1)
        child = -1;
    const double closeSeconds = std::chrono::duration<double>(programtest::Clock::now() - asked).count();
    EXPECT_EQ(exitCode, 0);
    std::cout << "a read of every event: " << readSeconds << " s; asked to close to exit: " << closeSeconds << " s\n";
    EXPECT_LT(closeSeconds, readSeconds / 2) << "closing waited for the load";
}

INSTANTIATE_TEST_SUITE_P(HistoryProgram, DenseLoadClose, ::testing::Values(CloseBy::Sigterm, CloseBy::DisplayLoss),
                         [](const ::testing::TestParamInfo<CloseBy>& info) {
                             return std::string(info.param == CloseBy::Sigterm ? "Sigterm" : "DisplayLoss");
                         });

} // namespace
