// The history menu opened from the menu bar in the running main scene
// (headless view, fake clock, a live capture database in a temporary folder,
// a real data folder), driven by scripted clicks and typing: its rows in
// each view, opening capture files for replay and going back to live,
// saving through the name entry with each of its alerts, a trim save that
// replays the new file, and damaged or hostile files.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "AccessPoint.h"
#include "AccessoryCommunication.h"
#include "AlertViewLayer.h"
#include "AppState.h"
#include "AtomicAccess.h"
#include "BandCode.h"
#include "BigEndian.h"
#include "BarFixture.h"
#include "CaptureCloser.h"
#include "CaptureOpener.h"
#include "CaptureSaver.h"
#include "CaptureTestSupport.h"
#include "CaptureValidation.h"
#include "CoarseClockFolder.h"
#include "DataFolderOfAnotherProgram.h"
#include "DataFolders.h"
#include "DemoMenu.h"
#include "DrawnLines.h"
#include "EventTimeIndex.h"
#include "FailingAllocation.h"
#include "FailingWrites.h"
#include "FileMenuSupport.h"
#include "FilePickerViewMenu.h"
#include "FileSyncs.h"
#include "FreeSpace.h"
#include "HeldReads.h"
#include "HistoryMenu.h"
#include "HistoryRecorder.h"
#include "HistoryStore.h"
#include "LabelInputMenu.h"
#include "Localization.h"
#include "MainScene.h"
#include "MenuBar.h"
#include "MenuController.h"
#include "MenuFixture.h"
#include "OpenWatch.h"
#include "OtherWriter.h"
#include "SlowWrites.h"
#include "PeakRoom.h"
#include "PickerViewMenu.h"
#include "PlayMenuBar.h"
#include "ReadInterrupt.h"
#include "ReadOnlyFolder.h"
#include "ReplayRestoration.h"
#include "RetryLock.h"
#include "SSIDTableLayer.h"
#include "SettingsMenu.h"
#include "SpectrumMenu.h"
#include "SpectrumMenuFixture.h"
#include "TestScratch.h"
#include "ThreadHold.h"
#include "UsbBus.h"
#include "ValueFormat.h"
#include "WriteWhileRead.h"

namespace fs = std::filesystem;
using namespace cocos2d;
using capture_test::Probe;
using menutest::tap;

namespace {

constexpr int64_t kSecond = 1000;
constexpr int kLiveSweeps = 10;

// Writes the pages after the first of the capture at `path` in place with
// what they hold once half its events' data is rewritten, as a copy made
// aside has them: the header and the size stay as they were, as a program
// writing the file's bytes in place without truncating it leaves them.
void rewriteInPlace(const std::string& path)
{
    const std::string aside = path + ".aside";
    fs::copy_file(path, aside);
    Probe(aside).exec("UPDATE EVENTS SET data = randomblob(length(data)) WHERE id % 2 = 0;");
    const std::string before = menutest::readFile(path);
    const std::string after = menutest::readFile(aside);
    fs::remove(aside);
    ASSERT_EQ(after.size(), before.size());
    const size_t page = (static_cast<size_t>(static_cast<uint8_t>(before[16])) << 8) | static_cast<uint8_t>(before[17]);
    ASSERT_NE(after.substr(page), before.substr(page));
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    const ssize_t written = ::pwrite(fd, after.data() + page, after.size() - page, static_cast<off_t>(page));
    ::close(fd);
    ASSERT_EQ(written, static_cast<ssize_t>(after.size() - page));
    ASSERT_EQ(menutest::readFile(path).substr(0, page), before.substr(0, page));
}

class NoDevices : public UsbBus {
public:
    int listDevices(std::vector<std::unique_ptr<UsbDevice>>&) override { return 0; }
};

// Holds a save on its own thread after its first `pieces` pieces of copy
// until released, or until the save is stopped (as when the program
// closes); the test waits until the save is held. Given up after 10 s,
// which the test then reports.
class HeldSave {
public:
    explicit HeldSave(int pieces)
        : at_(pieces)
    {
        CaptureSaver::getInstance()->setAfterPiece([this](const ReadInterrupt& interrupt) { afterPiece(interrupt); });
    }
    ~HeldSave()
    {
        release();
        CaptureSaver::getInstance()->wait();
        CaptureSaver::getInstance()->setAfterPiece(nullptr);
    }
    HeldSave(const HeldSave&) = delete;
    HeldSave& operator=(const HeldSave&) = delete;

    // The save has got to the hold (within 10 s).
    bool reached()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [this] { return pieces_ >= at_; });
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    // The hold ran out without a release or a stop: nothing went on
    // beside the copy.
    bool gaveUp()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return gaveUp_;
    }

private:
    void afterPiece(const ReadInterrupt& interrupt)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        ++pieces_;
        changed_.notify_all();
        if (pieces_ != at_)
            return;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!released_ && !interrupt.raised())
            if (changed_.wait_until(lock, std::min(until, std::chrono::steady_clock::now() +
                                                              std::chrono::milliseconds(1))) ==
                    std::cv_status::timeout &&
                std::chrono::steady_clock::now() >= until) {
                gaveUp_ = true;
                return;
            }
    }

    const int at_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int pieces_ = 0;
    bool released_ = false;
    bool gaveUp_ = false;
};

class HistoryMenuTest : public menutest::BarFixture {
protected:
    void SetUp() override
    {
        BarFixture::SetUp();
        folder = menutest::freshDataFolder();
        HistoryStore::createAppStores();
        // A new history ten seconds ago, then ten sweeps a second apart up
        // to now; the timeline covers them as the live data step would
        // have it. A replay stays where it is put.
        firstEvent = now - kLiveSweeps * kSecond;
        lastEvent = now;
        recordTime = firstEvent;
        state->liveHistory->setClock([this] { return recordTime; });
        ASSERT_TRUE(state->liveHistory->create(testsupport::testFolder("history") + "/live.db"));
        state->liveHistory->startNewHistory();
        for (int i = 0; i < kLiveSweeps; ++i) {
            recordTime += kSecond;
            recordSweep(*state->liveHistory, -60.0f);
        }
        state->recordedStart = firstEvent;
        state->recordedEnd = lastEvent;
        state->replayPaused = 1;
        link = std::make_unique<AccessoryCommunication>(bus);
        scene->setAccessoryLink(link.get());
        scene->processData();
    }
    void TearDown() override
    {
        CaptureOpener* opener = CaptureOpener::getInstance();
        opener->cancel();
        opener->wait();
        opener->setPass(nullptr);
        CaptureSaver* saver = CaptureSaver::getInstance();
        saver->stop();
        saver->setAfterPiece(nullptr);
        scene->setAccessoryLink(nullptr);
        BarFixture::TearDown();
        state->liveHistory->close();
        state->liveHistory->setClock(nullptr);
        state->replayHistory->close();
        state->replayMode = false;
        state->replayTrimGuide = false;
        link.reset();
    }

    // Written before the next is handed, as the accessory's pace lets the
    // store's writer keep up: long recordings stay within its queue.
    static void recordSweep(HistoryStore& store, float level)
    {
        const std::vector<float> sweep(256, level);
        store.recordSpectrum(sweep.data(), 256, BandCode::k2_4GHz);
        store.awaitWrites();
    }
    int64_t liveEventCount()
    {
        return static_cast<int64_t>(
            state->liveHistory->readEvents(0, std::numeric_limits<int64_t>::max(), false).size());
    }

    // Frames for `seconds`; when a save began (Save starts its copy, the
    // name entry closing names it), the copy is made and, once named, the
    // file is written, and two more frames show its alert; when a
    // file's open began (a picker closing, or a trim save, starts it), the
    // file is read through, and two more frames start its replay (or show
    // the alert). Both stop the wheels.
    void run(float seconds, bool waitForTheSave = true)
    {
        BarFixture::run(seconds);
        CaptureSaver* saver = CaptureSaver::getInstance();
        if (waitForTheSave && saver->busy()) {
            saver->wait();
            BarFixture::run(2.0f / 60.0f);
        }
        CaptureOpener* opener = CaptureOpener::getInstance();
        if (opener->busy()) {
            opener->wait();
            BarFixture::run(2.0f / 60.0f);
        }
    }
    bool wheelsTurning() const
    {
        for (Sprite* wheel : {bar()->outerWheel(), bar()->innerWheel()})
            if (wheel->getOpacity() != 255 || wheel->getNumberOfRunningActions() == 0)
                return false;
        return true;
    }
    // Opens the history menu the way a user does: the replay bar slid in,
    // then the capture button.
    HistoryMenu* openMenu()
    {
        bar()->showReplayBar(false);
        step(1.0f / 60.0f);
        tap(bar()->switchButton());
        run(0.6f);
        return dynamic_cast<HistoryMenu*>(controller->topMenu());
    }
    // A capture of the live events saved as `name`, then opened from the
    // menu's open button: the menu, replaying it.
    HistoryMenu* replaySavedCapture(const std::string& name)
    {
        saveLiveCapture(name);
        HistoryMenu* menu = openMenu();
        if (!menu)
            return nullptr;
        press(menu->openButton());
        choose(name);
        EXPECT_TRUE(state->replayMode.load());
        return menu;
    }
    // A press of a menu button, the fades run out. A save's copy, which
    // Save begins as it opens the name entry, is not waited for: it waits
    // for the name.
    void press(Node* button)
    {
        pressedAt = now;
        tap(button);
        run(0.6f, false);
    }
    // Turns the file picker on top to `name` and presses Select; the frames
    // that follow wait for the file to be read through unless told not to.
    void choose(const std::string& name, bool waitForTheFile = true)
    {
        auto* picker = dynamic_cast<FilePickerViewMenu*>(controller->topMenu());
        ASSERT_NE(picker, nullptr) << "no file picker on top";
        const auto& files = picker->files();
        const auto it = std::find(files.begin(), files.end(), name);
        ASSERT_NE(it, files.end()) << name << " is not listed";
        picker->selectRows({static_cast<unsigned>(it - files.begin())});
        BarFixture::run(0.6f);
        if (waitForTheFile) {
            press(picker->selectButton());
        } else {
            tap(picker->selectButton());
            BarFixture::run(0.6f);
        }
    }
    // Types `text` into the name entry on top and closes it with a touch
    // on the backdrop; the frames that follow wait for the file to be
    // written unless told not to.
    void typeName(const std::u32string& text, bool waitForTheFile = true)
    {
        auto* entry = dynamic_cast<LabelInputMenu*>(controller->topMenu());
        ASSERT_NE(entry, nullptr) << "no name entry on top";
        tap(entry->editBox());
        ASSERT_TRUE(entry->editBox()->isEditing());
        for (char32_t c : text)
            director->getOpenGLView()->handleCharInput(static_cast<unsigned>(c));
        menutest::clickAt(Vec2(480, 200));
        if (waitForTheFile)
            run(0.6f);
        else
            BarFixture::run(0.6f);
    }
    // The lines the newest alert's message is drawn on (blanks left out).
    std::vector<std::string> alertMessageLines()
    {
        const std::vector<AlertViewLayer*> up = alerts();
        if (up.empty())
            return {};
        std::function<Label*(Node*)> message = [&](Node* node) -> Label* {
            if (auto* label = dynamic_cast<Label*>(node); label && label->getString() == up.back()->getMessage())
                return label;
            for (Node* child : node->getChildren())
                if (Label* found = message(child))
                    return found;
            return nullptr;
        };
        const Label* label = message(up.back());
        EXPECT_NE(label, nullptr) << "no label shows the alert's message";
        return label ? fwtest::drawnLines(label->getTextLayout()) : std::vector<std::string>();
    }
    // The title of the newest alert, answered with OK; "" when none is up.
    std::string answerAlert()
    {
        const std::vector<AlertViewLayer*> up = alerts();
        if (up.empty())
            return "";
        const std::string title = up.back()->getTitle();
        lastAlertMessage = up.back()->getMessage();
        tap(menutest::alertButton(up.back(), 0));
        run(0.6f);
        return title;
    }
    static std::string title(const char* key) { return localizedString(key); }
    // Save (or Save Range) pressed, `name` typed: the alert's title.
    std::string saveAs(Node* button, const std::u32string& name)
    {
        press(button);
        typeName(name);
        return answerAlert();
    }
    // A capture file of the data folder that opens and spans first..last.
    void expectCapture(const std::string& name, int64_t first, int64_t last)
    {
        HistoryStore saved;
        ASSERT_TRUE(saved.open(folder + name)) << name;
        EXPECT_EQ(saved.earliestEventTimestamp(), first) << name;
        EXPECT_EQ(saved.latestEventTimestamp(), last) << name;
    }

    // The timeline started anew since the last press, every marker pinned:
    // live (the scene has moved its end along since).
    void expectLive()
    {
        EXPECT_FALSE(state->replayMode.load());
        EXPECT_GE(state->recordedStart.load(), pressedAt);
        EXPECT_LE(state->recordedStart.load(), now);
        EXPECT_EQ(state->replayFrom.load(), state->recordedStart.load());
        for (int64_t stamp : {state->recordedEnd.load(), state->replayPosition.load(), state->replayTo.load()}) {
            EXPECT_GE(stamp, pressedAt);
            EXPECT_LE(stamp, now);
        }
        EXPECT_TRUE(state->fromAtStart.load());
        EXPECT_TRUE(state->toAtEnd.load());
        EXPECT_TRUE(state->atAtEnd.load());
        EXPECT_EQ(state->waterfallSpan.load(), 300'000);
        EXPECT_FALSE(link->isSuspended());
    }
    // A capture of the live events into the data folder.
    std::string saveLiveCapture(const std::string& name)
    {
        EXPECT_TRUE(state->liveHistory->exportRange(folder + name, -1, -1));
        return folder + name;
    }
    // Opens of `held` wait until they are stopped (10 s at most: then they
    // open the file); other files open at once. `heldStopped` tells
    // whether the held open was stopped.
    void holdOpenOf(const std::string& held)
    {
        heldStopped = false;
        CaptureOpener::getInstance()->setPass([this, held](const std::string& path, ReadInterrupt& interrupt,
                                                           HistoryRecorder::OpenRefusal& refusal) {
            if (path == folder + held) {
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (!interrupt.raised() && std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                heldStopped = interrupt.raised();
            }
            auto recorder = std::make_unique<HistoryRecorder>();
            return recorder->open(path, &interrupt, &refusal) ? std::move(recorder) : nullptr;
        });
    }
    // The live events saved, then a change begun that deletes every row,
    // some of its pages already in the file: the file and its journal
    // copied under each of `names`, as a program killed then leaves them.
    void leaveInAChange(const std::vector<std::string>& names)
    {
        const std::string whole = testsupport::testFolder("saves") + "/whole.db";
        ASSERT_TRUE(state->liveHistory->exportRange(whole, -1, -1));
        Probe changing(whole);
        changing.exec("PRAGMA cache_size=1; BEGIN; DELETE FROM EVENTS; DELETE FROM APP_STATE; DELETE FROM "
                      "HARDWARE_INFO; CREATE TABLE spill(x); INSERT INTO spill VALUES (randomblob(400000));");
        for (const std::string& name : names) {
            fs::copy_file(whole, folder + name);
            fs::copy_file(whole + "-journal", folder + name + "-journal");
        }
        changing.exec("ROLLBACK;");
        ASSERT_NE(menutest::readFile(folder + names.front()), menutest::readFile(whole))
            << "no page of the change reached the file";
    }
    // Opens `name` from the menu's open button: it replays with no alert,
    // over the live recording's times, every sweep of it.
    void replayWhole(HistoryMenu* menu, const std::string& name)
    {
        press(menu->openButton());
        choose(name);
        EXPECT_TRUE(alerts().empty());
        ASSERT_TRUE(state->replayMode.load());
        EXPECT_EQ(state->recordedStart.load(), firstEvent);
        EXPECT_EQ(state->recordedEnd.load(), lastEvent);
        state->replayPosition = lastEvent;
        scene->processData();
        EXPECT_EQ(storedSweeps(), kLiveSweeps);
    }
    // Picks `name` in the file picker on top and lets the picker's frames
    // run without waiting for the file: the seconds the main thread took.
    double pickWithoutWaiting(const std::string& name)
    {
        auto* picker = dynamic_cast<FilePickerViewMenu*>(controller->topMenu());
        EXPECT_NE(picker, nullptr) << "no file picker on top";
        if (!picker)
            return 0;
        const auto& files = picker->files();
        const auto it = std::find(files.begin(), files.end(), name);
        EXPECT_NE(it, files.end()) << name << " is not listed";
        picker->selectRows({static_cast<unsigned>(it - files.begin())});
        const auto start = std::chrono::steady_clock::now();
        tap(picker->selectButton());
        BarFixture::run(0.6f);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // Closes the menus with a click beside them and slides the replay bar
    // away, as a user does before using the bar's other buttons.
    void closeMenusAndReplayBar()
    {
        menutest::clickAt(Vec2(480, 400));
        BarFixture::run(0.6f);
        bar()->hideReplayBar(false);
        BarFixture::run(0.6f);
    }
    int storedSweeps(int band = 1)
    {
        RetryLock lock(state->sweepMutex);
        return static_cast<int>(state->sweepStore(band).recordCount());
    }
    void setHardware(const HardwareInfo& hardware)
    {
        RetryLock lock(state->sweepMutex);
        state->hardwareInfo = hardware;
    }
    // A run of a recording: `sweeps` sweeps a second apart on a band (with
    // region 0) through an internal and an external attenuation.
    struct Recorded {
        int32_t band;
        uint8_t internal;
        float external;
        int sweeps;
    };
    // A capture in the data folder recorded by `hardware` from firstEvent
    // on, each run under a settings row of its own.
    void recordCapture(const std::string& name, const HardwareInfo& hardware, const std::vector<Recorded>& runs)
    {
        setHardware(hardware);
        int64_t recorded = firstEvent;
        HistoryStore recorder;
        recorder.setClock([&recorded] { return recorded; });
        bool first = true;
        const std::vector<float> sweep(512, -60.0f);
        for (const Recorded& run : runs) {
            atomicStore(state->spectrum_settings.band, run.band);
            atomicStore(state->spectrum_settings.subBand, uint8_t(0));
            atomicStore(state->common_settings.internal_atten_index, run.internal);
            atomicStore(state->common_settings.external_atten, run.external);
            if (first)
                ASSERT_TRUE(recorder.create(testsupport::testFolder("history") + "/" + name));
            else
                recorder.recordAppState(true);
            first = false;
            for (int i = 0; i < run.sweeps; ++i) {
                recorded += kSecond;
                recorder.recordSpectrum(sweep.data(), 512, BandCode::fromSettings(run.band, 0));
            }
        }
        ASSERT_TRUE(recorder.exportRange(folder + name, -1, -1));
    }
    // Opens of `held` wait until `released` (10 s at most); other files
    // open at once.
    void holdOpensOf(const std::string& held, std::atomic<bool>& released)
    {
        CaptureOpener::getInstance()->setPass([this, held, &released](const std::string& path,
                                                                      ReadInterrupt& interrupt,
                                                                      HistoryRecorder::OpenRefusal& refusal) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (path == folder + held && !released.load() && !interrupt.raised() &&
                   std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            auto recorder = std::make_unique<HistoryRecorder>();
            return recorder->open(path, &interrupt, &refusal) ? std::move(recorder) : nullptr;
        });
    }
    // `name` picked in the history menu's file picker, not waited for;
    // then the menus and the replay bar put away.
    void pickFromTheMenu(const std::string& name)
    {
        HistoryMenu* menu = openMenu();
        ASSERT_NE(menu, nullptr);
        tap(menu->openButton());
        BarFixture::run(0.6f);
        pickWithoutWaiting(name);
        closeMenusAndReplayBar();
    }
    // Live pressed in the history menu; then the menus and the replay bar
    // put away.
    void backToLive()
    {
        HistoryMenu* menu = openMenu();
        ASSERT_NE(menu, nullptr);
        press(menu->liveButton());
        closeMenusAndReplayBar();
    }
    // The replay played from its start to `seconds` in, a step a second;
    // an open under way goes on meanwhile.
    void playTo(int seconds)
    {
        for (int second = 0; second <= seconds; ++second) {
            state->replayPosition = firstEvent + second * kSecond;
            scene->processData();
            BarFixture::run(0.1f);
        }
    }
    // A pick in the spectrum menu, opened from the bar: the button of a
    // row, then the wheels turned to `rows`.
    using SpectrumRow = std::function<ui::Button*(const SpectrumMenu::Widgets&)>;
    void pickInSpectrumMenu(const SpectrumRow& row, const std::vector<unsigned>& rows)
    {
        tap(bar()->modeButton());
        BarFixture::run(0.6f);
        auto* menu = dynamic_cast<SpectrumMenu*>(controller->topMenu());
        ASSERT_NE(menu, nullptr);
        ui::Button* button = row(menu->widgets());
        ASSERT_NE(button, nullptr);
        menutest::scrollIntoView(button);
        tap(button);
        BarFixture::run(0.6f);
        auto* picker = dynamic_cast<PickerViewMenu*>(controller->topMenu());
        ASSERT_NE(picker, nullptr);
        picker->selectRows(rows);
        BarFixture::run(0.6f);
        controller->closeAllMenus();
        BarFixture::run(0.6f);
    }
    void pickBand(const HardwareInfo& accessory, int32_t band)
    {
        pickInSpectrumMenu([](const SpectrumMenu::Widgets& w) { return w.bandButton; },
                           {SpectrumMenu::bandRow(SpectrumMenu::offeredBands(accessory), band, 0)});
    }
    // The band shown and its attenuations; the band shown has traces.
    void expectShown(int32_t band, uint8_t internal, float external)
    {
        const int32_t shown = atomicLoad(state->spectrum_settings.band);
        EXPECT_EQ(shown, band);
        EXPECT_EQ(atomicLoad(state->common_settings.internal_atten_index), internal);
        EXPECT_FLOAT_EQ(atomicLoad(state->common_settings.external_atten), external);
        EXPECT_GT(storedSweeps(HardwareInfo::bandIndex(shown)), 0) << "the band shown has no trace";
    }

    AppState* state = AppState::getInstance();
    std::string folder;
    int64_t recordTime = 0;
    int64_t firstEvent = 0;
    int64_t lastEvent = 0;
    int64_t pressedAt = 0;
    NoDevices bus;
    std::unique_ptr<AccessoryCommunication> link;
    std::string lastAlertMessage;
    std::atomic<bool> heldStopped{false};
};

// Ends the rollback journal at `journal` with the record naming a
// super-journal, as SQLite writes it when one change spans several
// databases: the lock page's number, the name, its length, the sum of its
// bytes and the journal's magic.
void nameSuperJournal(const std::string& journal, const std::string& name)
{
    std::string bytes = menutest::readFile(journal);
    ASSERT_GT(bytes.size(), 28u);
    const auto put32 = [&bytes](uint32_t value) {
        uint8_t field[4];
        BigEndian::put32(field, value);
        bytes.append(reinterpret_cast<const char*>(field), sizeof field);
    };
    const uint32_t pageSize = BigEndian::get32(reinterpret_cast<const uint8_t*>(bytes.data()) + 24);
    put32(0x40000000 / pageSize + 1);
    bytes += name;
    put32(static_cast<uint32_t>(name.size()));
    uint32_t sum = 0;
    for (unsigned char c : name)
        sum += c;
    put32(sum);
    bytes += std::string("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);
    menutest::writeFile(journal, bytes);
}

// A log of SQLite's format at `path` for a database of `pageSize`-byte
// pages: a frame for each of `pages` (its number and content), the last
// one committing a database of `pagesAfter` pages; its checksums chained
// as SQLite checks them, in the order its magic gives (big-endian words).
void writeLog(const std::string& path, uint32_t pageSize, const std::vector<std::pair<uint32_t, std::string>>& pages,
              uint32_t pagesAfter)
{
    std::string bytes;
    uint32_t s1 = 0;
    uint32_t s2 = 0;
    const auto sum = [&](const std::string& from) {
        const auto* at = reinterpret_cast<const uint8_t*>(from.data());
        for (size_t i = 0; i + 8 <= from.size(); i += 8) {
            s1 += BigEndian::get32(at + i) + s2;
            s2 += BigEndian::get32(at + i + 4) + s1;
        }
    };
    const auto put32 = [](std::string& into, uint32_t value) {
        uint8_t field[4];
        BigEndian::put32(field, value);
        into.append(reinterpret_cast<const char*>(field), sizeof field);
    };
    std::string header;
    for (uint32_t value : {0x377f0683u, 3007000u, pageSize, 0u, 0x1234abcdu, 0x5678ef01u})
        put32(header, value);
    sum(header);
    put32(header, s1);
    put32(header, s2);
    bytes = header;
    for (size_t i = 0; i < pages.size(); ++i) {
        std::string frame;
        put32(frame, pages[i].first);
        put32(frame, i + 1 == pages.size() ? pagesAfter : 0);
        std::string page = pages[i].second;
        page.resize(pageSize);
        sum(frame);
        sum(page);
        frame += header.substr(16, 8);
        put32(frame, s1);
        put32(frame, s2);
        bytes += frame + page;
    }
    menutest::writeFile(path, bytes);
}

// Sets the 32-bit big-endian number at `offset` of the file at `path`.
void setNumberAt(const std::string& path, size_t offset, uint32_t value)
{
    std::string bytes = menutest::readFile(path);
    ASSERT_GE(bytes.size(), offset + 4);
    BigEndian::put32(reinterpret_cast<uint8_t*>(bytes.data()) + offset, value);
    menutest::writeFile(path, bytes);
}

bool selected(ui::Button* button)
{
    return button->isEnabled() && button->getTitleColor() == MenuLayer::kSelectedTitleColor;
}

bool unselected(ui::Button* button)
{
    return button->isEnabled() && button->getTitleColor() == MenuLayer::kTitleColor;
}

TEST_F(HistoryMenuTest, RowsShowTheViewAndTheTrimGuideAndEachPressIsCounted)
{
    HistoryMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(controller->openType(), MenuType::History);
    ASSERT_EQ(menu->rows().size(), 4u);

    // Widths: the segments touch and share the inner width, the trim
    // buttons share it less one spacing.
    const float inner = menu->getContentSize().width - 10;
    EXPECT_FLOAT_EQ(menu->replayButton()->getContentSize().width, inner / 2);
    EXPECT_FLOAT_EQ(menu->liveButton()->getContentSize().width, inner / 2);
    EXPECT_FLOAT_EQ(menu->liveButton()->getPositionX() - menu->replayButton()->getPositionX(), inner / 2);
    EXPECT_FLOAT_EQ(menu->openButton()->getContentSize().width, inner);
    EXPECT_FLOAT_EQ(menu->saveButton()->getContentSize().width, inner);
    EXPECT_FLOAT_EQ(menu->trimGuideButton()->getContentSize().width, (inner - menu->itemSpacing()) / 2);
    EXPECT_FLOAT_EQ(menu->trimSaveButton()->getContentSize().width, (inner - menu->itemSpacing()) / 2);

    // Live: live selected, trim save off until the guide shows.
    EXPECT_TRUE(unselected(menu->replayButton()));
    EXPECT_TRUE(selected(menu->liveButton()));
    EXPECT_TRUE(unselected(menu->trimGuideButton()));
    EXPECT_FALSE(menu->trimSaveButton()->isEnabled());
    EXPECT_TRUE(unselected(menu->saveButton()));

    const int counted = state->usageCounters.value(UsageCounters::SettingsChange);
    press(menu->trimGuideButton());
    EXPECT_TRUE(state->replayTrimGuide.load());
    EXPECT_TRUE(selected(menu->trimGuideButton()));
    EXPECT_TRUE(unselected(menu->trimSaveButton()));

    // Live while live changes nothing; the trim save is pressable now.
    const int64_t start = state->recordedStart;
    now += 5 * kSecond;
    press(menu->liveButton());
    EXPECT_EQ(state->recordedStart.load(), start);
    EXPECT_FALSE(scene->needsDataReload());
    press(menu->trimGuideButton());
    EXPECT_FALSE(state->replayTrimGuide.load());
    EXPECT_FALSE(menu->trimSaveButton()->isEnabled());
    EXPECT_EQ(state->usageCounters.value(UsageCounters::SettingsChange), counted + 3);
    EXPECT_EQ(controller->menus().size(), 1u);
}

TEST_F(HistoryMenuTest, ACaptureReplaysWholeUntilLiveAndTheLinkRestsMeanwhile)
{
    const std::string path = saveLiveCapture("site.db");
    menutest::writeFile(folder + "notes.csv", "x");
    HistoryMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);

    // The replay segment opens the picker in the middle of the screen; it
    // lists captures only.
    press(menu->replayButton());
    auto* picker = dynamic_cast<FilePickerViewMenu*>(controller->topMenu());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->files(), std::vector<std::string>{"site.db"});
    EXPECT_FLOAT_EQ(picker->getBoundingBox().getMidX(), 480);
    EXPECT_FLOAT_EQ(picker->getBoundingBox().getMidY(), 320);
    EXPECT_EQ(picker->delegate(), menu);
    // Select twice closes the picker only.
    tap(picker->selectButton());
    tap(picker->selectButton());
    run(0.6f);
    ASSERT_EQ(controller->menus().size(), 1u);
    EXPECT_EQ(controller->topMenu(), menu);

    EXPECT_TRUE(state->replayMode.load());
    EXPECT_EQ(state->recordedStart.load(), firstEvent);
    EXPECT_EQ(state->recordedEnd.load(), lastEvent);
    EXPECT_EQ(state->replayPosition.load(), firstEvent);
    EXPECT_EQ(state->replayFrom.load(), firstEvent);
    EXPECT_EQ(state->replayTo.load(), lastEvent);
    EXPECT_TRUE(state->fromAtStart.load());
    EXPECT_TRUE(state->toAtEnd.load());
    EXPECT_FALSE(state->atAtEnd.load());
    EXPECT_EQ(state->waterfallSpan.load(), 300'000);
    EXPECT_TRUE(link->isSuspended());
    EXPECT_TRUE(selected(menu->replayButton()));
    EXPECT_TRUE(unselected(menu->liveButton()));
    // The data step reads the file up to the play position.
    ASSERT_TRUE(scene->needsDataReload());
    state->replayPosition = firstEvent + 2 * kSecond;
    scene->processData();
    EXPECT_EQ(storedSweeps(), 2);
    state->replayPosition = lastEvent;
    scene->setNeedsDataReload();
    scene->processData();
    EXPECT_EQ(storedSweeps(), kLiveSweeps);

    // Replay while replaying opens nothing.
    press(menu->replayButton());
    EXPECT_EQ(controller->menus().size(), 1u);

    // Live: the timeline at now, the link back, the file closed.
    now += 30 * kSecond;
    press(menu->liveButton());
    expectLive();
    EXPECT_TRUE(scene->needsDataReload());
    EXPECT_FALSE(state->replayHistory->isOpen());
    EXPECT_TRUE(selected(menu->liveButton()));
    EXPECT_TRUE(alerts().empty());
    std::vector<std::string> names = menutest::folderNames(folder);
    names.erase(std::remove(names.begin(), names.end(), "TEMP"), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"notes.csv", "site.db"})) << "replay writes nothing";
}

TEST_F(HistoryMenuTest, LiveAfterAPausedReplayRunsLiveAgain)
{
    ASSERT_NE(replaySavedCapture("site.db"), nullptr);
    menutest::clickAt(Vec2(480, 400)); // beside the menu: it closes
    run(0.6f);
    ASSERT_EQ(controller->topMenu(), nullptr);

    // The replay bar's play button plays the capture, and again pauses it.
    ui::Button* play = bar()->replayBar()->playButton();
    tap(play);
    EXPECT_EQ(state->replayPaused.load(), 0);
    tap(play);
    ASSERT_EQ(state->replayPaused.load(), 1);

    HistoryMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    press(menu->liveButton());
    expectLive();
    menutest::clickAt(Vec2(480, 400));
    run(5.0f);
    // The play position keeps up with the newest data: LIVE shows.
    EXPECT_EQ(state->replayPaused.load(), 0);
    EXPECT_EQ(state->replayPosition.load(), state->recordedEnd.load());
    EXPECT_EQ(bar()->liveText()->getOpacity(), 255);
}

// A long saved capture (which, as every saved capture, has no index on its
// event times) replayed through the menu: each data step reads the rows of
// its own 100 ms, however long the file.
TEST_F(HistoryMenuTest, AReplayStepReadsTheRowsOfItsOwnStepOnly)
{
    constexpr int kSweeps = 5000; // 10 ms apart
    int64_t recorded = firstEvent;
    HistoryStore recorder;
    recorder.setClock([&recorded] { return recorded; });
    ASSERT_TRUE(recorder.create(testsupport::testFolder("history") + "/long.db"));
    for (int i = 0; i < kSweeps; ++i) {
        recorded += 10;
        recordSweep(recorder, -60.0f);
    }
    ASSERT_TRUE(recorder.exportRange(folder + "long.db", -1, -1));
    recorder.close();

    HistoryMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    press(menu->openButton());
    choose("long.db");
    ASSERT_TRUE(state->replayMode.load());
    HistoryStore& replay = *state->replayHistory;
    scene->processData();
    for (int step = 1; step <= 20; ++step) {
        const uint64_t before = replay.eventRowsRead();
        state->replayPosition = firstEvent + step * 100;
        scene->processData();
        EXPECT_EQ(replay.eventRowsRead() - before, 10u) << "step " << step;
    }
    EXPECT_EQ(storedSweeps(), 200);
}

// Opening a capture reads the whole file on the opener's thread: the
// frames go on meanwhile with the view as it was and the menu bar's wheels
// turning; the live button drops the open; the next file replays in the
// frame after it has been read.
TEST_F(HistoryMenuTest, AFileIsReadBesideTheFramesWithTheWheelsTurning)
{
    saveLiveCapture("first.db");
    saveLiveCapture("second.db");
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    CaptureOpener::getInstance()->setPass([released](const std::string& path, ReadInterrupt&,
                                                     HistoryRecorder::OpenRefusal&) {
        released.wait();
        auto recorder = std::make_unique<HistoryRecorder>();
        return recorder->open(path) ? std::move(recorder) : nullptr;
    });
    controller->requestActivityWheels(false); // no data step asks for them
    HistoryMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    press(menu->openButton());
    choose("first.db", false);
    for (int frame = 0; frame < 30; ++frame) {
        step(1.0f / 60.0f);
        ASSERT_TRUE(wheelsTurning()) << "frame " << frame;
    }
    EXPECT_FALSE(state->replayMode.load());
    EXPECT_FALSE(link->isSuspended());

    tap(menu->liveButton());
    release.set_value();
    run(0.6f);
    EXPECT_FALSE(wheelsTurning());
    EXPECT_FALSE(state->replayMode.load());
    EXPECT_FALSE(state->replayHistory->isOpen());
    EXPECT_TRUE(alerts().empty());

    press(menu->openButton());
    choose("second.db");
    EXPECT_FALSE(wheelsTurning());
    EXPECT_TRUE(state->replayMode.load());
    EXPECT_EQ(state->recordedStart.load(), firstEvent);
    EXPECT_TRUE(link->isSuspended());
}

// A file picked while another is still being read replaces it at once:
// the main thread never waits for the first read, which is stopped; the
// same after Live. The second file replays.
TEST_F(HistoryMenuTest, APickWhileAnotherFileIsReadReplacesItAtOnce)
{
    saveLiveCapture("first.db");
    saveLiveCapture("second.db");
    HistoryMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    for (bool liveBetween : {false, true}) {
        SCOPED_TRACE(liveBetween ? "Live, then a pick" : "a second pick");
        holdOpenOf("first.db");
        tap(menu->openButton());
        BarFixture::run(0.6f);
        pickWithoutWaiting("first.db");
        ASSERT_TRUE(CaptureOpener::getInstance()->busy());
        if (liveBetween) {
            tap(menu->liveButton());
            BarFixture::run(0.6f);
        }
        tap(menu->openButton());
        BarFixture::run(0.6f);
        EXPECT_LT(pickWithoutWaiting("second.db"), 5.0) << "the main thread waited for the first file";
        run(0.2f);
        EXPECT_TRUE(heldStopped.load()) << "the first file was read on";
        EXPECT_FALSE(wheelsTurning());
        EXPECT_TRUE(alerts().empty());
        EXPECT_TRUE(state->replayMode.load());
        EXPECT_EQ(state->recordedStart.load(), firstEvent);
        EXPECT_TRUE(link->isSuspended());
        press(menu->liveButton());
    }
}

// While a file is read, the user's next action wins over it: Switch to the
// power view, loading a configuration, or another demo model stops the
// open, and what the action did stays (no replay takes the view back).
TEST_F(HistoryMenuTest, SwitchALoadedConfigurationOrADemoModelStopsAnOpen)
{
    saveLiveCapture("site.db");
    // Configuration 1: a band of its own.
    const uint8_t band = atomicLoad(state->spectrum_settings.band);
    const uint8_t otherBand = band == 0 ? 1 : 0;
    state->spectrum_settings.band = otherBand;
    ASSERT_TRUE(state->saveConfiguration(1));
    state->spectrum_settings.band = band;
    const uint8_t model = atomicLoad(state->demo.demoModel);
    struct Case {
        const char* name;
        std::function<void()> act;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"Switch",
         [&] { tap(bar()->switchButton()); },
         [&] { EXPECT_EQ(atomicLoad(state->common_settings.display_mode), 0) << "the power view"; }},
        {"a configuration loaded",
         [&] {
             state->accessoryConnected = true;
             tap(bar()->settingsButton());
             BarFixture::run(0.6f);
             auto* settings = dynamic_cast<SettingsMenu*>(controller->topMenu());
             ASSERT_NE(settings, nullptr);
             tap(settings->widgets().configurations[0].loadButton);
             state->accessoryConnected = false;
         },
         [&] { EXPECT_EQ(atomicLoad(state->spectrum_settings.band), otherBand); }},
        {"a demo model",
         [&] {
             tap(bar()->demoButton());
             BarFixture::run(0.6f);
             auto* demo = dynamic_cast<DemoMenu*>(controller->topMenu());
             ASSERT_NE(demo, nullptr);
             tap(demo->widgets().hardwareButton);
             BarFixture::run(0.6f);
             auto* picker = dynamic_cast<PickerViewMenu*>(controller->topMenu());
             ASSERT_NE(picker, nullptr);
             picker->selectRows({DemoMenu::modelToRow(model == 6 ? 2 : 6)});
             BarFixture::run(0.6f);
             controller->popMenu(false);
         },
         [&] { EXPECT_NE(atomicLoad(state->demo.demoModel), model); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        atomicStore(state->common_settings.display_mode, uint8_t(1));
        holdOpenOf("site.db");
        HistoryMenu* menu = openMenu();
        ASSERT_NE(menu, nullptr);
        tap(menu->openButton());
        BarFixture::run(0.6f);
        pickWithoutWaiting("site.db");
        closeMenusAndReplayBar();
        ASSERT_TRUE(CaptureOpener::getInstance()->busy());

        c.act();
        BarFixture::run(0.6f);
        CaptureOpener::getInstance()->wait();
        run(0.6f);
        EXPECT_TRUE(heldStopped.load()) << "the file was read on";
        EXPECT_FALSE(CaptureOpener::getInstance()->busy());
        EXPECT_FALSE(wheelsTurning());
        EXPECT_FALSE(state->replayMode.load());
        EXPECT_FALSE(state->replayHistory->isOpen());
        EXPECT_FALSE(link->isSuspended());
        c.check();
        controller->closeAllMenus();
        run(0.6f);
    }
}

// A band or an attenuation the user sets while a file is read is the
// user's latest action too, but no reason to give up the replay: the file
// replays, and what the user picked stays as set while it plays, a band
// only where the file holds sweeps of it (elsewhere the replay would show
// nothing); the other settings come from the file, as they do in a replay
// started with nothing picked.
TEST_F(HistoryMenuTest, ABandOrAnAttenuationSetWhileAFileIsReadStandsInItsReplay)
{
    // The accessory in use: every band, eight attenuation steps.
    HardwareInfo accessory = menutest::SpectrumMenuFixture::fullHardware();
    accessory.product = ReplayRestoration::Zentrix;
    accessory.attenuationStepCount = 8;
    HardwareInfo without6GHz = accessory;
    without6GHz.support_6E = false;
    // Captures recorded through two attenuation steps and 3.5 dB outside:
    // on 6 GHz, then on 5 GHz; on 5 GHz only; and on 5 GHz by an accessory
    // without 6 GHz.
    recordCapture("site.db", accessory, {{3, 2, 3.5f, kLiveSweeps / 2}, {1, 2, 3.5f, kLiveSweeps / 2}});
    recordCapture("five.db", accessory, {{1, 2, 3.5f, kLiveSweeps}});
    recordCapture("no6.db", without6GHz, {{1, 2, 3.5f, kLiveSweeps}});

    std::atomic<bool> released{false};
    struct Case {
        const char* name;
        const char* file;
        std::function<void()> act;
        int32_t band;
        uint8_t internal;
        float external;
    };
    const Case cases[] = {
        {"the band", "site.db", [&] { pickBand(accessory, 3); }, 3, 2, 3.5f},
        {"the internal attenuation", "site.db",
         [&] { pickInSpectrumMenu([](const SpectrumMenu::Widgets& w) { return w.internalAttenuationButton; }, {5}); },
         1, 5, 3.5f},
        {"the external attenuation", "site.db",
         [&] {
             pickInSpectrumMenu([](const SpectrumMenu::Widgets& w) { return w.externalAttenuationButton; },
                                {0, 12, 34, 0});
         },
         1, 2, -12.34f},
        {"nothing, after a replay that kept the user's settings", "site.db", [] {}, 1, 2, 3.5f},
        {"a band the file holds no sweeps of", "five.db", [&] { pickBand(accessory, 3); }, 1, 2, 3.5f},
        {"a band the file's accessory did not sweep", "no6.db", [&] { pickBand(accessory, 3); }, 1, 2, 3.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Live on 2.4 GHz with no attenuation, the accessory attached.
        setHardware(accessory);
        atomicStore(state->spectrum_settings.band, int32_t(0));
        atomicStore(state->common_settings.internal_atten_index, uint8_t(0));
        atomicStore(state->common_settings.external_atten, 0.0f);
        state->accessoryConnected = true;
        released = false;
        holdOpensOf(c.file, released);
        ASSERT_NO_FATAL_FAILURE(pickFromTheMenu(c.file));
        ASSERT_TRUE(CaptureOpener::getInstance()->busy());

        c.act();
        ASSERT_TRUE(CaptureOpener::getInstance()->busy());
        released = true;
        run(0.6f);
        ASSERT_TRUE(state->replayMode.load());
        EXPECT_TRUE(link->isSuspended());
        // The replay plays through: every step restores the file's settings.
        playTo(kLiveSweeps);
        expectShown(c.band, c.internal, c.external);

        ASSERT_NO_FATAL_FAILURE(backToLive());
        ASSERT_FALSE(state->replayMode.load());
    }
}

// A replay changes the band and the attenuations by itself where its file
// does: that is no pick of the user's. A file opened while such a replay
// plays replays as recorded, on its own band with its traces, and a band
// the user picks meanwhile that the file holds no sweeps of does not
// stand either.
TEST_F(HistoryMenuTest, AFileOpenedWhileAnotherReplayChangesBandReplaysOnItsOwnBand)
{
    HardwareInfo accessory = menutest::SpectrumMenuFixture::fullHardware();
    accessory.product = ReplayRestoration::Zentrix;
    accessory.attenuationStepCount = 8;
    // Six seconds on 2.4 GHz, then four on 5 GHz through other
    // attenuations; and a file on 2.4 GHz only.
    recordCapture("dual.db", accessory, {{0, 0, 0.0f, 6}, {1, 3, 4.5f, 4}});
    recordCapture("slow.db", accessory, {{0, 1, 1.5f, kLiveSweeps}});
    std::atomic<bool> released{false};
    holdOpensOf("slow.db", released);

    struct Case {
        const char* name;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"nothing picked", [] {}},
        {"a band picked that the file holds no sweeps of", [&] { pickBand(accessory, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setHardware(accessory);
        state->accessoryConnected = true;
        released = false;
        // The dual-band file plays its first seconds, on 2.4 GHz.
        HistoryMenu* menu = openMenu();
        ASSERT_NE(menu, nullptr);
        press(menu->openButton());
        choose("dual.db");
        ASSERT_TRUE(state->replayMode.load());
        closeMenusAndReplayBar();
        playTo(3);
        ASSERT_EQ(atomicLoad(state->spectrum_settings.band), 0);

        // The slow file is picked; while it is read, the dual-band replay
        // goes on past its change to 5 GHz.
        ASSERT_NO_FATAL_FAILURE(pickFromTheMenu("slow.db"));
        ASSERT_TRUE(CaptureOpener::getInstance()->busy());
        c.act();
        playTo(8);
        ASSERT_EQ(atomicLoad(state->spectrum_settings.band), 1) << "the first replay changes band by itself";
        ASSERT_TRUE(CaptureOpener::getInstance()->busy());

        released = true;
        run(0.6f);
        ASSERT_TRUE(state->replayMode.load());
        playTo(kLiveSweeps);
        expectShown(0, 1, 1.5f);

        ASSERT_NO_FATAL_FAILURE(backToLive());
        ASSERT_FALSE(state->replayMode.load());
    }
}

// Live ends a replay and lets its file go: another program can write to it
// at once.
TEST_F(HistoryMenuTest, LiveLetsTheReplayedFileGo)
{
    ASSERT_NE(replaySavedCapture("site.db"), nullptr);
    auto* menu = dynamic_cast<HistoryMenu*>(controller->topMenu());
    ASSERT_NE(menu, nullptr);
    scene->processData();
    press(menu->liveButton());
    EXPECT_FALSE(state->replayHistory->isOpen());
    Probe outside(folder + "site.db");
    outside.exec("INSERT INTO EVENTS(timestamp, event_type, appstate_index, data) VALUES (1, 1, 1, NULL);");
    EXPECT_EQ(outside.integer("SELECT count(*) FROM EVENTS"), kLiveSweeps + 2);
}

// The process holds the file at `path` open.
bool processHolds(const std::string& path)
{
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const fs::path target = fs::read_symlink(entry.path(), error);
        if (!error && target == fs::path(path))
            return true;
    }
    return false;
}

// Live, or another file picked, lets the replayed file go beside the
// frames: its recorder, with the memory of its index, is freed on the
// closer's thread. While that free is held there, the view has gone on at
// once and the frames run; once let go, the file is closed. A program
// closing meanwhile frees it before it ends.
TEST_F(HistoryMenuTest, LiveOrAnotherFileFreesTheReplayedFileBesideTheFrames)
{
    saveLiveCapture("other.db");
    struct Case {
        const char* name;
        bool live;
        bool closing;
    };
    for (const Case& c : {Case{"live", true, false}, Case{"another file", false, false},
                          Case{"live, the program closing", true, true}}) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string("shown ") + c.name + ".db";
        HistoryMenu* menu = replaySavedCapture(name);
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(processHolds(folder + name));
        ThreadHold free;
        CaptureCloser::getInstance()->setBeforeFree([&free] { free.hold(); });
        now += 30 * kSecond;
        pressedAt = now;
        if (c.live) {
            press(menu->liveButton());
            expectLive();
        } else {
            press(menu->openButton());
            choose("other.db");
            EXPECT_TRUE(state->replayMode.load());
            EXPECT_EQ(state->recordedStart.load(), firstEvent);
        }
        ASSERT_TRUE(free.reached()) << "the recorder was not handed to the closer";
        EXPECT_NE(free.holder(), std::this_thread::get_id());
        EXPECT_TRUE(processHolds(folder + name)) << "freed before the closer's turn";
        EXPECT_TRUE(alerts().empty());

        if (c.closing) {
            std::thread letGo([&free] {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                free.release();
            });
            CaptureCloser::getInstance()->stop();
            letGo.join();
        } else {
            free.release();
            CaptureCloser::getInstance()->wait();
        }
        EXPECT_FALSE(free.gaveUp());
        EXPECT_FALSE(processHolds(folder + name));
        CaptureCloser::getInstance()->setBeforeFree(nullptr);
        press(menu->liveButton());
        CaptureCloser::getInstance()->wait();
        controller->closeAllMenus();
        run(0.6f);
    }
}

// A capture in WAL mode is replayed without anything appearing beside it
// in the data folder, and a file renamed over it while it plays changes
// nothing shown: the replay goes on reading the file that was opened.
TEST_F(HistoryMenuTest, AReplayedCaptureInWalModeGetsNoFilesBesideItAndIgnoresAFileRenamedOverIt)
{
    const std::string path = saveLiveCapture("site.db");
    Probe(path).exec("PRAGMA journal_mode=WAL;");
    const std::string other = saveLiveCapture("other.db");
    Probe(other).exec("DELETE FROM EVENTS WHERE id % 2 = 0;");
    const std::vector<std::string> before = menutest::folderNames(folder);
    ASSERT_EQ(before, (std::vector<std::string>{"other.db", "site.db"}));

    HistoryMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    press(menu->openButton());
    choose("site.db");
    ASSERT_TRUE(state->replayMode.load());
    state->replayPosition = firstEvent + 4 * kSecond;
    scene->processData();
    EXPECT_EQ(storedSweeps(), 4);
    EXPECT_EQ(menutest::folderNames(folder), before);

    std::filesystem::rename(other, path);
    state->replayPosition = lastEvent;
    scene->setNeedsDataReload();
    scene->processData();
    EXPECT_EQ(storedSweeps(), kLiveSweeps) << "the replay read the file renamed over it";
    press(menu->liveButton());
    EXPECT_EQ(menutest::folderNames(folder), (std::vector<std::string>{"site.db"}));
}

// A recording whose writer was killed: the live database's file with its
// log and the log's index beside it, its rows in the log, copied into the
// data folder as they are. Opened from the menu it replays every sweep, and
// a save of it holds every event; nothing appears beside it, and the
// capture, its log and the log's index are as they were.
TEST_F(HistoryMenuTest, ACaptureWhoseRowsLieInItsLogReplaysAndSavesWhole)
{
    const std::string live = testsupport::testFolder("history") + "/live.db";
    ASSERT_GT(fs::file_size(live + "-wal"), 0u);
    for (const char* companion : {"", "-wal", "-shm"})
        fs::copy_file(live + companion, folder + "killed.db" + companion);
    // The program's own folder, there at every start.
    fs::create_directory(folder + "TEMP");
    const std::vector<std::string> before = menutest::folderNames(folder);
    const std::string file = menutest::readFile(folder + "killed.db");
    const std::string log = menutest::readFile(folder + "killed.db-wal");
    const std::string index = menutest::readFile(folder + "killed.db-shm");

    HistoryMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    replayWhole(menu, "killed.db");

    EXPECT_EQ(saveAs(menu->saveButton(), U"rescued"), title("CAPTURE_MENU_SAVE_SUCCESS_ALERT_TITLE"));
    HistoryStore saved;
    ASSERT_TRUE(saved.open(folder + "rescued.db"));
    EXPECT_EQ(static_cast<int64_t>(saved.readEvents(0, std::numeric_limits<int64_t>::max(), false).size()),
              liveEventCount());
    press(menu->liveButton());
    std::vector<std::string> after = before;
    after.push_back("rescued.db");
    std::sort(after.begin(), after.end());
    EXPECT_EQ(menutest::folderNames(folder), after);
    EXPECT_EQ(menutest::readFile(folder + "killed.db"), file);
    EXPECT_EQ(menutest::readFile(folder + "killed.db-wal"), log);
    EXPECT_EQ(menutest::readFile(folder + "killed.db-shm"), index);
    EXPECT_TRUE(menutest::folderNames(folder + "TEMP").empty()) << "the copy read was left";
}

// A capture left in the middle of a change (every row deleted, pages of
// it already in the file) with the journal that holds what the change
// overwrote, as a program killed then leaves them; the journal ends with
// the name of a super-journal, as a change across several databases
// leaves it: a file of the user's, a file that is not there, or none.
// Opened from the menu, each replays every sweep, as the capture was
// before the change; the file the journal names is as it was, and so are
// the capture and its journal, with nothing new beside them.
TEST_F(HistoryMenuTest, ACaptureLeftInAChangeReplaysAsBeforeItWhateverItsJournalNames)
{
    const std::string notes = testsupport::testFolder("documents") + "/notes.txt";
    menutest::writeFile(notes, "Call the site on Monday.\n");
    struct Case {
        std::string capture;
        std::string superJournal;
    };
    const Case cases[] = {
        {"names a file.db", notes},
        {"names a file not there.db", testsupport::testFolder("documents") + "/gone.db-mj0A1B2C3D"},
        {"names none.db", ""},
    };
    std::vector<std::string> captures;
    for (const Case& c : cases)
        captures.push_back(c.capture);
    leaveInAChange(captures);
    for (const Case& c : cases)
        if (!c.superJournal.empty())
            nameSuperJournal(folder + c.capture + "-journal", c.superJournal);
    // The program's own folder, there at every start.
    fs::create_directory(folder + "TEMP");
    const std::vector<std::string> names = menutest::folderNames(folder);

    HistoryMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capture);
        const std::string file = menutest::readFile(folder + c.capture);
        const std::string journal = menutest::readFile(folder + c.capture + "-journal");
        replayWhole(menu, c.capture);
        press(menu->liveButton());

        EXPECT_EQ(menutest::readFile(notes), "Call the site on Monday.\n");
        EXPECT_EQ(menutest::folderNames(folder), names);
        EXPECT_EQ(menutest::readFile(folder + c.capture), file);
        EXPECT_EQ(menutest::readFile(folder + c.capture + "-journal"), journal);
        EXPECT_TRUE(menutest::folderNames(folder + "TEMP").empty()) << "the copy read was left";
    }
}

// A capture with rows beside it whose copy cannot be made is refused with
// the open-failed alert, which says what lies beside the file (the latest
// rows in a log, or in a journal the old content that undoes a change
// that did not end) and why there is no copy: the TEMP folder cannot be
// made (a file has its name), or the disk is full (the writes fail at
// SQLite's seam, as they do on a full disk). Live goes on, and no copy is
// left.
TEST_F(HistoryMenuTest, ACopyThatCannotBeMadeSaysWhatLiesBesideTheFileAndWhy)
{
    const std::string live = testsupport::testFolder("history") + "/live.db";
    for (const char* companion : {"", "-wal", "-shm"})
        fs::copy_file(live + companion, folder + "killed.db" + companion);
    leaveInAChange({"left in a change.db"});
    const std::string log = title("CAPTURE_MENU_OPEN_LOG_BESIDE_MSG");
    const std::string journal = title("CAPTURE_MENU_OPEN_JOURNAL_BESIDE_MSG");
    const std::string noFolder =
        formatString(title("CAPTURE_MENU_OPEN_NO_COPY_ALERT_MSG").c_str(), "%s", std::strerror(ENOTDIR));
    const std::string full = title("CAPTURE_MENU_OPEN_NO_ROOM_ALERT_MSG");
    struct Case {
        const char* capture;
        bool diskFull; // else a file in place of the TEMP folder
        std::string message;
    };
    const Case cases[] = {
        {"killed.db", false, formatString(noFolder.c_str(), log.c_str())},
        {"left in a change.db", false, formatString(noFolder.c_str(), journal.c_str())},
        {"killed.db", true, formatString(full.c_str(), log.c_str())},
    };
    HistoryMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.capture) + (c.diskFull ? ", the disk full" : ", a file for the TEMP folder"));
        fs::remove_all(folder + "TEMP");
        if (c.diskFull)
            fs::create_directory(folder + "TEMP");
        else
            menutest::writeFile(folder + "TEMP", "");
        {
            std::optional<FailingWrites> writesFail;
            if (c.diskFull)
                writesFail.emplace(ENOSPC);
            press(menu->openButton());
            choose(c.capture);
        }
        EXPECT_EQ(answerAlert(), title("CAPTURE_MENU_OPEN_FAILED_ALERT_TITLE"));
        EXPECT_EQ(lastAlertMessage, c.message);
        EXPECT_FALSE(state->replayMode.load());
        if (c.diskFull) {
            EXPECT_TRUE(menutest::folderNames(folder + "TEMP").empty()) << "a copy was left";
        }
    }
}

// The TEMP folder's disk with less room free than a capture's copy takes
// at most (the capture and twice its log or journal) and the 64 MB kept
// for the recording, which shares that disk: the open is refused before
// anything is copied, with the open-failed alert saying what lies beside
// the file, how much the copy takes, how much is free and how much the
// recording keeps, each figure on one line with its unit (the journal's
// longer sentence puts the room free and the room kept at the ends of
// lines); live goes on. With a byte more, the capture replays. (The room
// is what the system reports, steered at its seam.)
TEST_F(HistoryMenuTest, ACopyThatWouldLeaveTooLittleRoomForTheRecordingIsRefusedSayingSo)
{
    const std::string live = testsupport::testFolder("history") + "/live.db";
    for (const char* companion : {"", "-wal", "-shm"})
        fs::copy_file(live + companion, folder + "killed.db" + companion);
    leaveInAChange({"left in a change.db"});
    fs::create_directory(folder + "TEMP");
    const auto enoughFor = [this](const std::string& capture, const char* suffix) {
        return fs::file_size(folder + capture) + 2 * fs::file_size(folder + capture + suffix) + (uint64_t{64} << 20);
    };
    ASSERT_LT(enoughFor("killed.db", "-wal"), uint64_t{65} << 20);
    ASSERT_LT(enoughFor("left in a change.db", "-journal"), uint64_t{65} << 20);
    struct Case {
        const char* capture;
        const char* suffix;
        const char* beside;
        uint64_t freeBytes;
    };
    const Case cases[] = {
        {"killed.db", "-wal", "CAPTURE_MENU_OPEN_LOG_BESIDE_MSG", enoughFor("killed.db", "-wal") - 1},
        {"left in a change.db", "-journal", "CAPTURE_MENU_OPEN_JOURNAL_BESIDE_MSG",
         enoughFor("left in a change.db", "-journal") - 1},
        {"left in a change.db", "-journal", "CAPTURE_MENU_OPEN_JOURNAL_BESIDE_MSG", uint64_t{8} << 20},
    };
    HistoryMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.capture) + ", " + std::to_string(c.freeBytes) + " bytes free");
        {
            const testsupport::FreeSpace disk(c.freeBytes);
            press(menu->openButton());
            choose(c.capture);
        }
        const std::vector<std::string> lines = alertMessageLines();
        for (size_t i = 1; i < lines.size(); ++i)
            EXPECT_FALSE(std::isdigit(static_cast<unsigned char>(lines[i - 1].back())) && lines[i].rfind("MB", 0) == 0)
                << "a figure parted from its unit: \"" << lines[i - 1] << "\" / \"" << lines[i] << "\"";
        EXPECT_EQ(answerAlert(), title("CAPTURE_MENU_OPEN_FAILED_ALERT_TITLE"));
        EXPECT_EQ(lastAlertMessage, formatString(title("CAPTURE_MENU_OPEN_TOO_LITTLE_ROOM_ALERT_MSG").c_str(),
                                                 title(c.beside).c_str(), "1",
                                                 std::to_string(c.freeBytes >> 20).c_str(), "64"));
        EXPECT_FALSE(state->replayMode.load());
        EXPECT_FALSE(link->isSuspended());
        EXPECT_TRUE(menutest::folderNames(folder + "TEMP").empty()) << "a copy was begun";
    }

    const testsupport::FreeSpace disk(enoughFor("killed.db", "-wal"));
    replayWhole(menu, "killed.db");
}

// Captures whose log or journal claims a database far larger than the
// files hold, as a damaged or hostile one does: a log's valid commit
// frame giving 300,000 pages (the capture in WAL mode, with or without an
// empty index beside it, or made as long as that claim by a hole, whose
// pages hold nothing; the page the frame holds says that the count in
// the capture's header is stale), a hot journal giving 0x08000000 pages
// before the change it undoes, and an index kept by a writer at work that
// gives 300,000 pages while the log's own frames claim no more than they
// hold. Opened from the menu, each is refused with the open-failed alert
// saying that the capture is damaged and naming the file that claims it
// (the index, not the log, for the index's claim), never that the disk is
// full; live goes on, nothing is left in the TEMP folder, and the files
// there never took more than the room counted for the copy (the data of
// the capture and twice that of what lies beside it).
TEST_F(HistoryMenuTest, ALogOrJournalClaimingMoreThanTheFilesHoldIsRefusedAsDamaged)
{
    const uint32_t kPageSize = 4096;
    const std::string inWalMode = saveLiveCapture("wal mode.db");
    Probe(inWalMode).exec("PRAGMA journal_mode=WAL;");
    // The log's page 1 says that its own count of pages is stale, so that
    // SQLite takes the log's count.
    std::string firstPage = menutest::readFile(inWalMode).substr(0, kPageSize);
    firstPage[95] ^= 1;
    const auto claimingLog = [&](const std::string& name, bool withIndex) {
        fs::copy_file(inWalMode, folder + name);
        writeLog(folder + name + "-wal", kPageSize, {{1, firstPage}}, 300'000);
        if (withIndex)
            menutest::writeFile(folder + name + "-shm", "");
    };
    claimingLog("log claims more.db", true);
    claimingLog("log without index claims more.db", false);
    claimingLog("log claims a hole.db", false);
    fs::resize_file(folder + "log claims a hole.db", uint64_t{300'000} * kPageSize);
    leaveInAChange({"journal claims more.db"});
    setNumberAt(folder + "journal claims more.db-journal", 16, 0x08000000);

    // A writer at work on its capture, kept open: its log holds the
    // latest rows. Its index then gives 300,000 pages (both copies of the
    // index's header, with their checksum), and the first page in the
    // log says its own count of pages is stale, so that a reader takes the
    // index's.
    const std::string atWork = saveLiveCapture("index claims more.db");
    Probe writer(atWork);
    writer.exec("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                "INSERT INTO EVENTS (timestamp, event_type, appstate_index, data) "
                "SELECT timestamp, event_type, appstate_index, randomblob(3000) FROM EVENTS;");
    const std::string index = atWork + "-shm";
    const std::string indexBefore = menutest::readFile(index);
    {
        std::string bytes = indexBefore;
        ASSERT_GE(bytes.size(), 96u);
        uint32_t header[12];
        std::memcpy(header, bytes.data(), sizeof header);
        header[5] = 300'000; // the database's pages
        uint32_t s1 = 0;
        uint32_t s2 = 0;
        for (int i = 0; i < 10; i += 2) {
            s1 += header[i] + s2;
            s2 += header[i + 1] + s1;
        }
        header[10] = s1;
        header[11] = s2;
        for (size_t copy : {0, 48})
            std::memcpy(bytes.data() + copy, header, sizeof header);
        menutest::writeFile(index, bytes);
        std::string log = menutest::readFile(atWork + "-wal");
        for (size_t frame = 32; frame + 24 + kPageSize <= log.size(); frame += 24 + kPageSize)
            if (BigEndian::get32(reinterpret_cast<const uint8_t*>(log.data()) + frame) == 1)
                log[frame + 24 + 95] ^= 1; // the count's "valid for" number
        menutest::writeFile(atWork + "-wal", log);
    }

    // What a file holds on the disk: its holes take nothing.
    const auto held = [](const std::string& path) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 ? static_cast<uint64_t>(info.st_blocks) * 512 : 0;
    };
    struct Case {
        std::string capture;
        // What lies beside it, and the file that claims.
        const char* suffix;
        const char* claimant;
        const char* message;
        const char* beside;
    };
    const char* const damaged = "CAPTURE_MENU_OPEN_BESIDE_DAMAGED_ALERT_MSG";
    const char* const log = "CAPTURE_MENU_OPEN_LOG_BESIDE_MSG";
    const Case cases[] = {
        {"log claims more.db", "-wal", "-wal", damaged, log},
        {"log without index claims more.db", "-wal", "-wal", damaged, log},
        {"log claims a hole.db", "-wal", "-wal", damaged, log},
        {"journal claims more.db", "-journal", "-journal", damaged, "CAPTURE_MENU_OPEN_JOURNAL_BESIDE_MSG"},
        {"index claims more.db", "-wal", "-shm", "CAPTURE_MENU_OPEN_INDEX_DAMAGED_ALERT_MSG", log},
    };
    fs::create_directory(folder + "TEMP");
    HistoryMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capture);
        const uint64_t room = held(folder + c.capture) + 2 * held(folder + c.capture + c.suffix);
        uint64_t peak = 0;
        {
            const PeakRoom temp(folder + "TEMP");
            press(menu->openButton());
            choose(c.capture);
            peak = temp.peak();
        }
        EXPECT_EQ(answerAlert(), title("CAPTURE_MENU_OPEN_FAILED_ALERT_TITLE"));
        EXPECT_EQ(lastAlertMessage, formatString(title(c.message).c_str(), title(c.beside).c_str(),
                                                 (c.capture + c.claimant).c_str()));
        EXPECT_FALSE(state->replayMode.load());
        EXPECT_FALSE(link->isSuspended());
        EXPECT_TRUE(menutest::folderNames(folder + "TEMP").empty()) << "a copy was left";
        EXPECT_LE(peak, room) << "the copy took more than the room counted for it";
    }
    // The writer's own index as it was, for it to end cleanly.
    menutest::writeFile(index, indexBefore);
}

// Captures with a file beside them that is read with the capture and
// cannot be: a symbolic link in place of the log (with its index beside
// it or not), of the index or of the journal, to a copy elsewhere of what
// belongs there; a FIFO for the index, a folder for the journal; and a
// log, an index or the journal of a change that did not end that may not
// be read (mode 000; a test running as root gives up its power to read
// any file meanwhile). Opened from the menu, each is refused with the
// open-failed alert naming the file and saying why; live goes on, nothing
// is left in the TEMP folder, and a link's target is never opened.
TEST_F(HistoryMenuTest, AFileBesideACaptureThatCannotBeReadWithItIsRefusedNamingItAndWhy)
{
    const std::string live = testsupport::testFolder("history") + "/live.db";
    const std::string elsewhere = testsupport::testFolder("elsewhere") + "/";
    leaveInAChange({"journal link.db", "journal folder.db", "journal unreadable.db"});
    const std::string aLink = title("CAPTURE_MENU_OPEN_BESIDE_LINK_REASON");
    const std::string notRegular = title("CAPTURE_MENU_OPEN_BESIDE_NOT_REGULAR_REASON");
    const std::string denied = std::strerror(EACCES);
    struct Case {
        std::string capture;
        const char* suffix;
        // The capture's companions that are files, taken from the live
        // database's (a log, or a log and its index).
        std::vector<const char*> files;
        // What is put beside it under the suffix: a link to a copy of
        // what belongs there, a FIFO, a folder, or that file unreadable.
        enum { Link, Fifo, Folder, Unreadable } made;
        std::string reason;
    };
    const Case cases[] = {
        {"log link.db", "-wal", {""}, Case::Link, aLink},
        {"log link beside its index.db", "-wal", {"", "-shm"}, Case::Link, aLink},
        {"index link.db", "-shm", {"", "-wal"}, Case::Link, aLink},
        {"journal link.db", "-journal", {}, Case::Link, aLink},
        {"index fifo.db", "-shm", {"", "-wal"}, Case::Fifo, notRegular},
        {"journal folder.db", "-journal", {}, Case::Folder, notRegular},
        {"log unreadable.db", "-wal", {"", "-shm"}, Case::Unreadable, denied},
        {"index unreadable.db", "-shm", {"", "-wal"}, Case::Unreadable, denied},
        {"journal unreadable.db", "-journal", {}, Case::Unreadable, denied},
    };
    fs::create_directory(folder + "TEMP");
    HistoryMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capture);
        const std::string beside = folder + c.capture + c.suffix;
        for (const char* companion : c.files)
            fs::copy_file(live + companion, folder + c.capture + companion);
        const std::string target = elsewhere + c.capture + c.suffix;
        std::optional<testsupport::OpenWatch> targetOpens;
        switch (c.made) {
        case Case::Link:
            if (fs::exists(beside))
                fs::rename(beside, target);
            else
                fs::copy_file(live + c.suffix, target);
            fs::create_symlink(target, beside);
            targetOpens.emplace(target);
            break;
        case Case::Fifo:
            ASSERT_EQ(::mkfifo(beside.c_str(), 0644), 0);
            break;
        case Case::Folder:
            fs::remove(beside);
            fs::create_directory(beside);
            break;
        case Case::Unreadable:
            if (!fs::exists(beside))
                fs::copy_file(live + c.suffix, beside);
            fs::permissions(beside, fs::perms::none);
            break;
        }
        {
            const menutest::WithoutRootsFileAccess asTheModesSay;
            press(menu->openButton());
            choose(c.capture);
        }
        EXPECT_EQ(answerAlert(), title("CAPTURE_MENU_OPEN_FAILED_ALERT_TITLE"));
        EXPECT_EQ(lastAlertMessage, formatString(title("CAPTURE_MENU_OPEN_BESIDE_UNREADABLE_ALERT_MSG").c_str(),
                                                 (c.capture + c.suffix).c_str(), c.reason.c_str()));
        EXPECT_FALSE(state->replayMode.load());
        EXPECT_FALSE(link->isSuspended());
        EXPECT_TRUE(menutest::folderNames(folder + "TEMP").empty()) << "a copy was left";
        if (targetOpens) {
            EXPECT_FALSE(targetOpens->opened()) << "the link's target was opened";
        }
    }
}

// A capture listed by the file picker and put aside while the picker is
// open, a symbolic link to a capture outside the data folder, a FIFO or a
// folder taking its name: picked, it is refused with the open-failed alert
// naming it and saying what it is now; live goes on, the link's target is
// never opened, and nothing is left in the TEMP folder. Put back, it
// replays.
TEST_F(HistoryMenuTest, ACaptureSwappedWhileThePickerListsItIsRefusedNamingIt)
{
    const std::string elsewhere = testsupport::testFolder("elsewhere") + "/";
    const std::string outside = elsewhere + "outside.db";
    ASSERT_TRUE(state->liveHistory->exportRange(outside, -1, -1));
    const std::string notRegular = title("CAPTURE_MENU_OPEN_BESIDE_NOT_REGULAR_REASON");
    const struct {
        const char* made;
        std::function<void(const std::string& path)> put;
        std::string reason;
    } cases[] = {
        {"a link", [&](const std::string& path) { fs::create_symlink(outside, path); },
         title("CAPTURE_MENU_OPEN_LINK_REASON")},
        {"a FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }, notRegular},
        {"a folder", [](const std::string& path) { fs::create_directory(path); }, notRegular},
    };
    fs::create_directory(folder + "TEMP");
    const std::string path = saveLiveCapture("site.db");
    HistoryMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.made);
        press(menu->openButton());
        fs::rename(path, elsewhere + "site.db");
        c.put(path);
        {
            const testsupport::OpenWatch targetOpens(outside);
            choose("site.db");
            EXPECT_FALSE(targetOpens.opened()) << "the link's target was opened";
        }
        EXPECT_EQ(answerAlert(), title("CAPTURE_MENU_OPEN_FAILED_ALERT_TITLE"));
        EXPECT_EQ(lastAlertMessage, formatString(title("CAPTURE_MENU_OPEN_NOT_REGULAR_ALERT_MSG").c_str(), "site.db",
                                                 c.reason.c_str()));
        EXPECT_FALSE(state->replayMode.load());
        EXPECT_FALSE(link->isSuspended());
        EXPECT_TRUE(menutest::folderNames(folder + "TEMP").empty()) << "a copy was left";
        fs::remove(path);
        fs::rename(elsewhere + "site.db", path);
    }
    replayWhole(menu, "site.db");
}

// Another program rewrites the replayed capture in place (half its events
// deleted, the file vacuumed): the next data step says so in an alert,
// rather than replaying a mix of the old file and the new, and a save of
// what is shown fails saying why, leaving no file. Opened again, the file
// replays as it is now.
TEST_F(HistoryMenuTest, AFileChangedWhileItIsReplayedIsSaidSoAndNotSaved)
{
    // As the application object has it.
    state->replayHistory->setChangeReport(MainScene::reportReplayChanged);
    HistoryMenu* menu = replaySavedCapture("site.db");
    ASSERT_NE(menu, nullptr);
    state->replayPosition = firstEvent + 4 * kSecond;
    scene->processData();
    EXPECT_EQ(storedSweeps(), 4);

    Probe(folder + "site.db").exec("DELETE FROM EVENTS WHERE event_type = 2 AND id % 2 = 0; VACUUM;");
    state->replayPosition = lastEvent;
    scene->processData();
    run(0.1f);
    EXPECT_EQ(answerAlert(), title("REPLAY_CHANGED_ALERT_TITLE"));
    EXPECT_EQ(lastAlertMessage, formatString(title("REPLAY_CHANGED_ALERT_MSG").c_str(), "site.db"));
    EXPECT_EQ(storedSweeps(), 4) << "rows of the changed file were replayed";

    EXPECT_EQ(saveAs(menu->saveButton(), U"mixed"), title("CAPTURE_MENU_SAVE_FAILED_ALERT_TITLE"));
    EXPECT_EQ(lastAlertMessage, title("CAPTURE_MENU_SAVE_CHANGED_ALERT_MSG"));
    EXPECT_FALSE(fs::exists(folder + "mixed.db"));

    press(menu->openButton());
    choose("site.db");
    EXPECT_TRUE(alerts().empty());
    ASSERT_TRUE(state->replayMode.load());
    state->replayPosition = lastEvent;
    scene->processData();
    EXPECT_EQ(storedSweeps(), kLiveSweeps / 2);
    state->replayHistory->setChangeReport(nullptr);
}

// Another program changes only the replayed capture's times or mode (a
// touch, a restore that sets its times back, a chmod): the replay plays on
// to its end, says nothing, and saves. One that rewrites a sweep in place,
// keeping the file's size, and then puts the file's old times back, in
// rollback-journal mode or through a checkpoint of WAL mode (which leaves
// the header's change counter as it was); one in exclusive locking mode
// that rewrites half the events' data and moves every third event's time in
// one commit and keeps its locks; one in the middle of a change whose pages
// reached the file before its header; one that writes the pages after the
// header in place, the header and size as they were, and puts the old
// times back, then links the file or removes it, which changes its count
// of links in the same moment: the next data step says so, the rest is not
// replayed, and a save fails saying why. A link alone is no write. A
// capture replayed from a copy, its rows partly in the log of a writer in
// WAL mode that keeps its connection, is watched alike: that writer's
// commit into the log; its close, which folds the log into the file and
// removes it; and its commit into a log begun anew over an older, longer
// one, whose frames it writes in place (the log's size and header stay)
// end the replay. Another program reading it beside the writer, and the log
// touched, do not.
TEST_F(HistoryMenuTest, OnlyACaptureWhoseContentChangedEndsItsReplay)
{
    state->replayHistory->setChangeReport(MainScene::reportReplayChanged);
    const auto timesBack = [](const std::string& path, const struct stat& before) {
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    };
    // A hard link to the file, which changes its count of links.
    const auto linkBeside = [](const std::string& path) {
        ASSERT_EQ(::link(path.c_str(), (path + ".link").c_str()), 0);
    };
    // The pages after the header written in place and the file's old times
    // put back, then `after` done to it.
    const auto inPlaceThen = [&timesBack](std::function<void(const std::string& path)> after) {
        return [&timesBack, after](const std::string& path) {
            struct stat before {};
            ASSERT_EQ(::stat(path.c_str(), &before), 0);
            rewriteInPlace(path);
            timesBack(path, before);
            if (after)
                after(path);
        };
    };
    // How the capture is kept as it is opened: in rollback-journal mode;
    // in WAL mode, its log folded in; or beside a writer in WAL mode
    // (`other`) whose log holds its commits, that log begun anew or not.
    enum class Kept { Rollback, Wal, LogBeside, LogBegunAnew };
    struct Case {
        const char* name;
        Kept kept;
        std::function<void(const std::string& path)> change;
        bool written;
    };
    // A writer in another process, kept while its case runs.
    std::unique_ptr<OtherWriter> other;
    const std::string insert = "INSERT INTO EVENTS(timestamp, event_type, appstate_index, data) SELECT timestamp, "
                               "3, appstate_index, x'00' FROM EVENTS WHERE id = 1;";
    const auto committed = [&](const std::string&) { ASSERT_EQ(other->run(insert), "ready"); };
    const Case cases[] = {
        {"touched", Kept::Rollback,
         [](const std::string& path) { ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), nullptr, 0), 0); }, false},
        {"restored", Kept::Rollback,
         [](const std::string& path) {
             const struct timespec dayBack = {::time(nullptr) - 86400, 0};
             const struct timespec times[2] = {dayBack, dayBack};
             ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
         },
         false},
        {"chmodded", Kept::Rollback, [](const std::string& path) { ASSERT_EQ(::chmod(path.c_str(), 0600), 0); },
         false},
        {"linked", Kept::Rollback, linkBeside, false},
        {"rewritten", Kept::Rollback,
         [&](const std::string& path) {
             struct stat before {};
             ASSERT_EQ(::stat(path.c_str(), &before), 0);
             Probe(path).exec("UPDATE EVENTS SET data = randomblob(length(data)) WHERE id = (SELECT MAX(id) FROM EVENTS);");
             timesBack(path, before);
             EXPECT_EQ(static_cast<off_t>(fs::file_size(path)), before.st_size);
         },
         true},
        {"checkpointed", Kept::Wal,
         [&](const std::string& path) {
             struct stat before {};
             ASSERT_EQ(::stat(path.c_str(), &before), 0);
             const std::string header = menutest::readFile(path).substr(0, 100);
             // The last connection folds its log into the file as it closes.
             Probe(path).exec("UPDATE EVENTS SET data = randomblob(length(data)) WHERE id = (SELECT MAX(id) FROM EVENTS);");
             timesBack(path, before);
             EXPECT_EQ(static_cast<off_t>(fs::file_size(path)), before.st_size);
             EXPECT_EQ(menutest::readFile(path).substr(0, 100), header) << "the checkpoint changed the header";
         },
         true},
        {"exclusive", Kept::Rollback,
         [&](const std::string& path) {
             other = std::make_unique<OtherWriter>(
                 path, "PRAGMA locking_mode=EXCLUSIVE; BEGIN; "
                       "UPDATE EVENTS SET data = randomblob(length(data)) WHERE id % 2 = 0; "
                       "UPDATE EVENTS SET timestamp = timestamp + 50 WHERE id % 3 = 0; COMMIT;");
             ASSERT_EQ(other->said(), "ready");
         },
         true},
        {"change under way", Kept::Rollback,
         [&](const std::string& path) {
             const std::string before = menutest::readFile(path);
             other = std::make_unique<OtherWriter>(
                 path, "PRAGMA cache_size=1; BEGIN; UPDATE EVENTS SET data = randomblob(length(data)); "
                       "INSERT INTO EVENTS(timestamp, event_type, appstate_index, data) "
                       "SELECT timestamp, 9, appstate_index, randomblob(400000) FROM EVENTS WHERE id = 1;");
             ASSERT_EQ(other->said(), "ready");
             const std::string now = menutest::readFile(path);
             EXPECT_EQ(now.substr(0, 100), before.substr(0, 100)) << "the change's pages moved the header";
             EXPECT_NE(now.substr(0, before.size()), before) << "no page of the change reached the file";
         },
         true},
        {"in place", Kept::Rollback, inPlaceThen(nullptr), true},
        {"in place and linked", Kept::Rollback, inPlaceThen(linkBeside), true},
        {"in place and removed", Kept::Rollback,
         inPlaceThen([](const std::string& path) { ASSERT_EQ(::unlink(path.c_str()), 0); }), true},
        {"committed beside its log", Kept::LogBeside, committed, true},
        {"its log folded in", Kept::LogBeside,
         [&](const std::string& path) {
             EXPECT_EQ(other->end(), 0);
             other.reset();
             EXPECT_FALSE(fs::exists(path + "-wal"));
         },
         true},
        {"committed into its log begun anew", Kept::LogBegunAnew,
         [&](const std::string& path) {
             const std::string log = menutest::readFile(path + "-wal");
             committed(path);
             const std::string now = menutest::readFile(path + "-wal");
             EXPECT_EQ(now.size(), log.size()) << "the commit did not go in place";
             EXPECT_EQ(now.substr(0, 32), log.substr(0, 32)) << "the commit began the log anew";
         },
         true},
        {"read beside its log", Kept::LogBeside,
         [](const std::string& path) {
             OtherWriter reader(path, "BEGIN; SELECT count(*) FROM EVENTS; COMMIT;");
             EXPECT_EQ(reader.said(), "ready");
             EXPECT_EQ(reader.end(), 0);
             ASSERT_EQ(utimensat(AT_FDCWD, (path + "-wal").c_str(), nullptr, 0), 0);
         },
         false},
    };
    HistoryMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string(c.name) + ".db";
        const std::string path = saveLiveCapture(name);
        switch (c.kept) {
        case Kept::Rollback:
            break;
        case Kept::Wal:
            Probe(path).exec("PRAGMA journal_mode=WAL;");
            break;
        case Kept::LogBeside:
            other = std::make_unique<OtherWriter>(path, "PRAGMA journal_mode=WAL; PRAGMA user_version = 1;");
            break;
        case Kept::LogBegunAnew:
            // A long log, all of it then folded in, and the next commit
            // begins the log anew from its start.
            other = std::make_unique<OtherWriter>(
                path, "PRAGMA journal_mode=WAL; CREATE TABLE filler(x); "
                      "INSERT INTO filler VALUES (randomblob(200000)); DROP TABLE filler; "
                      "PRAGMA wal_checkpoint(RESTART); PRAGMA user_version = 1;");
            break;
        }
        if (other) {
            ASSERT_EQ(other->said(), "ready");
            ASSERT_GT(fs::file_size(path + "-wal"), 0u);
        }
        press(menu->openButton());
        choose(name);
        ASSERT_TRUE(state->replayMode.load());
        state->replayPosition = firstEvent + 4 * kSecond;
        scene->processData();
        EXPECT_EQ(storedSweeps(), 4);

        c.change(path);
        state->replayPosition = lastEvent;
        scene->processData();
        run(0.1f);
        const std::u32string saved = U"saved-" + std::u32string(name.begin(), name.end() - 3);
        if (c.written) {
            EXPECT_EQ(answerAlert(), title("REPLAY_CHANGED_ALERT_TITLE"));
            EXPECT_EQ(storedSweeps(), 4) << "rows of the changed file were replayed";
            EXPECT_EQ(saveAs(menu->saveButton(), saved), title("CAPTURE_MENU_SAVE_FAILED_ALERT_TITLE"));
            EXPECT_EQ(lastAlertMessage, title("CAPTURE_MENU_SAVE_CHANGED_ALERT_MSG"));
        } else {
            EXPECT_TRUE(alerts().empty());
            EXPECT_EQ(storedSweeps(), kLiveSweeps);
            EXPECT_EQ(saveAs(menu->saveButton(), saved), title("CAPTURE_MENU_SAVE_SUCCESS_ALERT_TITLE"));
        }
        if (other) {
            EXPECT_EQ(other->end(), 0);
            other.reset();
        }
    }
    state->replayHistory->setChangeReport(nullptr);
}

// Another program touches the replayed capture, and the data step reads
// the whole file again to tell a touch from a rewrite: a read that the disk
// holds here, as a slow or busy one would, until the test lets it go. Live,
// another file opened and a save meanwhile wait for none of it (the hold
// would run its 5 s out), and end it within its piece: Live and the other
// file let the replayed file go, and the save reads the file itself, then
// saves it.
TEST_F(HistoryMenuTest, ALookReadingTheFileAgainHoldsUpNeitherLiveNorAnotherFileNorASave)
{
    enum class Action { Live, Open, Save };
    const std::pair<std::string, Action> cases[] = {
        {"live", Action::Live}, {"open", Action::Open}, {"save", Action::Save}};
    saveLiveCapture("other.db");
    HistoryMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    for (const auto& [name, action] : cases) {
        SCOPED_TRACE(name);
        // 3,000 more sweeps a millisecond apart after the recording's: four
        // pieces of the file, so that a read going on past its stop shows.
        const std::string path = saveLiveCapture(name + ".db");
        Probe(path).exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                         "INSERT INTO EVENTS(timestamp, event_type, appstate_index, data) "
                         "SELECT timestamp + i, event_type, appstate_index, data FROM EVENTS, n "
                         "WHERE id = (SELECT MAX(id) FROM EVENTS);");
        ASSERT_GT(fs::file_size(path), 3u << 18);
        press(menu->openButton());
        choose(name + ".db");
        ASSERT_TRUE(state->replayMode.load());
        state->replayPosition = firstEvent + 4 * kSecond;
        scene->processData();
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), nullptr, 0), 0);

        testsupport::HeldReads held(path);
        std::thread step([this] {
            testsupport::HeldReads::holdHere();
            scene->processData();
        });
        EXPECT_TRUE(held.reached()) << "the step did not read the file again";
        const auto began = std::chrono::steady_clock::now();
        switch (action) {
        case Action::Live:
            tap(menu->liveButton());
            break;
        case Action::Open:
            press(menu->openButton());
            choose("other.db");
            break;
        case Action::Save:
            press(menu->saveButton());
            typeName(U"saved-" + std::u32string(name.begin(), name.end()));
            break;
        }
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        const bool waited = held.gaveUp();
        held.release();
        step.join();
        EXPECT_FALSE(waited) << "it waited " << took << " s for the read";
        EXPECT_EQ(held.readsAfterRelease(), 0) << "the read went on once it was let go";
        run(0.6f);
        switch (action) {
        case Action::Live:
            EXPECT_FALSE(state->replayMode.load());
            break;
        case Action::Open:
            EXPECT_TRUE(state->replayMode.load());
            EXPECT_EQ(state->recordedEnd.load(), lastEvent) << "the other file does not replay";
            break;
        case Action::Save:
            EXPECT_EQ(answerAlert(), title("CAPTURE_MENU_SAVE_SUCCESS_ALERT_TITLE"));
            break;
        }
    }
}

// On a file system whose times keep whole seconds (ext2 with 128-byte
// inodes), a write in the second of the file's last change leaves its times
// as they are. Bytes written in place into the replayed capture in the
// second of a touch that a data step has seen, the header and size as they
// were: the first step once that second has passed says the file was
// written and shows none of it, and a save fails saying why.
TEST_F(HistoryMenuTest, AWriteInTheSecondOfTheLastChangeIsToldOnceItHasPassed)
{
    const testsupport::CoarseClockFolder coarse(folder);
    if (!coarse.mounted())
        GTEST_SKIP() << coarse.why();
    fs::create_directories(folder + "TEMP");
    state->replayHistory->setChangeReport(MainScene::reportReplayChanged);
    HistoryMenu* menu = replaySavedCapture("site.db");
    ASSERT_NE(menu, nullptr);
    const std::string path = folder + "site.db";
    state->replayPosition = firstEvent + 4 * kSecond;
    scene->processData();
    ASSERT_EQ(storedSweeps(), 4);

    // Just after a second begins (by the file system's clock, which may lag
    // the wall clock by a tick of the kernel's), so that the touch, the
    // step and the write fit in it.
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    std::this_thread::sleep_for(std::chrono::nanoseconds(1'020'000'000 - now.tv_nsec));
    struct stat touched {};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), nullptr, 0), 0);
    ASSERT_EQ(::stat(path.c_str(), &touched), 0);
    scene->processData();
    rewriteInPlace(path);
    struct stat written {};
    ASSERT_EQ(::stat(path.c_str(), &written), 0);
    const auto sameTimes = [](const struct stat& a, const struct stat& b) {
        return a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
               a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
    };
    ASSERT_TRUE(sameTimes(touched, written)) << "the write moved the file's times";
    run(0.1f);
    EXPECT_TRUE(alerts().empty()) << "the touch was taken for a write";

    // Once two seconds (the tick of a clock of whole seconds) have passed.
    clock_gettime(CLOCK_REALTIME, &now);
    const int64_t waitNs = (static_cast<int64_t>(touched.st_ctim.tv_sec) + 2 - now.tv_sec) * 1'000'000'000 -
                           now.tv_nsec + 50'000'000;
    std::this_thread::sleep_for(std::chrono::nanoseconds(std::max<int64_t>(waitNs, 0)));
    state->replayPosition = lastEvent;
    scene->processData();
    run(0.1f);
    EXPECT_EQ(answerAlert(), title("REPLAY_CHANGED_ALERT_TITLE"));
    EXPECT_EQ(storedSweeps(), 4) << "rows of the changed file were replayed";
    EXPECT_EQ(saveAs(menu->saveButton(), U"saved"), title("CAPTURE_MENU_SAVE_FAILED_ALERT_TITLE"));
    EXPECT_EQ(lastAlertMessage, title("CAPTURE_MENU_SAVE_CHANGED_ALERT_MSG"));
    state->replayHistory->setChangeReport(nullptr);
}

// A capture that another program writes in rollback-journal mode, each
// change a third of its events deleted and the file vacuumed. A change
// that lands while the open reads it, or one written in place that leaves
// the header as it was: the open says that the file is being written, not
// that it is no capture, and live goes on. One that lands
// while a save copies the replayed file, or one after which the replay
// told of a change: the save says the file was written, not the error the
// copy met in a mix of old and new pages, and leaves no file.
TEST_F(HistoryMenuTest, ACaptureBeingWrittenIsSaidSoAtOpenAndAtSave)
{
    state->replayHistory->setChangeReport(MainScene::reportReplayChanged);
    // Enough sweeps that a write lands between two reads of the open's
    // pass, and that a save reads pages the replay did not.
    const auto busyCapture = [this](const std::string& name) {
        const std::string path = saveLiveCapture(name);
        Probe(path).exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                         "INSERT INTO EVENTS(timestamp, event_type, appstate_index, data) "
                         "SELECT timestamp + i, event_type, appstate_index, data FROM EVENTS, n "
                         "WHERE id = (SELECT MAX(id) FROM EVENTS);");
        return path;
    };
    const auto rewrite = [](const std::string& path) {
        Probe(path).exec("DELETE FROM EVENTS WHERE id % 3 = 0; VACUUM;");
    };
    HistoryMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "written in place" : "vacuumed");
        const std::string name = inPlace ? "in-place.db" : "opened.db";
        const std::string path = busyCapture(name);
        {
            const WriteWhileRead writer(path, 8, [&] { inPlace ? rewriteInPlace(path) : rewrite(path); });
            press(menu->openButton());
            choose(name);
            EXPECT_TRUE(writer.written());
        }
        EXPECT_EQ(answerAlert(), title("CAPTURE_MENU_OPEN_FAILED_ALERT_TITLE"));
        EXPECT_EQ(lastAlertMessage, title("CAPTURE_MENU_OPEN_CHANGED_ALERT_MSG"));
        EXPECT_FALSE(state->replayMode.load());
    }

    for (const bool told : {false, true}) {
        SCOPED_TRACE(told ? "after the replay told" : "while the save copies");
        const std::string name = told ? "told" : "copied";
        const std::string path = busyCapture(name + ".db");
        press(menu->openButton());
        choose(name + ".db");
        ASSERT_TRUE(state->replayMode.load());
        state->replayPosition = lastEvent + 10 * kSecond;
        scene->processData();
        const std::u32string saved = U"saved-" + std::u32string(name.begin(), name.end());
        if (told) {
            rewrite(path);
            scene->processData();
            run(0.1f);
            EXPECT_EQ(answerAlert(), title("REPLAY_CHANGED_ALERT_TITLE"));
            EXPECT_EQ(saveAs(menu->saveButton(), saved), title("CAPTURE_MENU_SAVE_FAILED_ALERT_TITLE"));
        } else {
            const WriteWhileRead writer(path, 8, [&] { rewrite(path); });
            EXPECT_EQ(saveAs(menu->saveButton(), saved), title("CAPTURE_MENU_SAVE_FAILED_ALERT_TITLE"));
            EXPECT_TRUE(writer.written());
        }
        EXPECT_EQ(lastAlertMessage, title("CAPTURE_MENU_SAVE_CHANGED_ALERT_MSG"));
        EXPECT_FALSE(fs::exists(folder + "saved-" + name + ".db"));
    }
    state->replayHistory->setChangeReport(nullptr);
}

// Another program holds its SQLite locks on a capture for writing: in
// exclusive locking mode after its first commit (its later commits leave
// the header as it is), or with a change begun; in WAL mode, with a change
// begun and an insert pending, whose write lock lies in the log's index,
// with its log holding earlier commits (the capture is then read from a
// copy) or not. The open says that another program is writing the file
// (not that it changed, which it did not) and live goes on; once that
// program has ended, the file replays. A program that only reads the
// capture holds no such lock, in WAL mode neither: the file replays beside
// it.
TEST_F(HistoryMenuTest, ACaptureAnotherProgramHoldsForWritingIsRefusedAsBeingWritten)
{
    struct Case {
        const char* name;
        std::string sql;
        bool refused;
    };
    const std::string pendingInsert =
        "INSERT INTO EVENTS(timestamp, event_type, appstate_index, data) SELECT timestamp, 3, appstate_index, x'00' "
        "FROM EVENTS WHERE id = 1;";
    const Case cases[] = {
        {"exclusive", "PRAGMA locking_mode=EXCLUSIVE; UPDATE INFO SET value = value;", true},
        {"change begun", "BEGIN IMMEDIATE;", true},
        {"reading", "BEGIN; SELECT count(*) FROM EVENTS;", false},
        {"WAL change begun", "PRAGMA journal_mode=WAL; BEGIN IMMEDIATE; " + pendingInsert, true},
        {"WAL change begun beside its log",
         "PRAGMA journal_mode=WAL; PRAGMA user_version = 1; BEGIN IMMEDIATE; " + pendingInsert, true},
        {"WAL reading beside its log",
         "PRAGMA journal_mode=WAL; PRAGMA user_version = 1; BEGIN; SELECT count(*) FROM EVENTS;", false},
    };
    HistoryMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string(c.name) + ".db";
        const std::string path = saveLiveCapture(name);
        OtherWriter other(path, c.sql);
        ASSERT_EQ(other.said(), "ready");
        if (std::string(c.name).find("beside its log") != std::string::npos) {
            ASSERT_GT(fs::file_size(path + "-wal"), 0u);
        }
        if (c.refused) {
            press(menu->openButton());
            choose(name);
            EXPECT_EQ(answerAlert(), title("CAPTURE_MENU_OPEN_FAILED_ALERT_TITLE"));
            EXPECT_EQ(lastAlertMessage, title("CAPTURE_MENU_OPEN_BEING_WRITTEN_ALERT_MSG"));
            EXPECT_FALSE(state->replayMode.load());
            EXPECT_FALSE(link->isSuspended());
            EXPECT_EQ(other.end(), 0);
        }
        replayWhole(menu, name);
    }
}

// A file whose index finds no memory: the open-failed alert says that the
// memory ran out (not that the file holds too many events), live goes on,
// and the file replays once there is memory.
TEST_F(HistoryMenuTest, AnOpenThatRunsOutOfMemorySaysSo)
{
    saveLiveCapture("site.db");
    const size_t index = (kLiveSweeps + 1) * sizeof(EventTimeIndex::Entry);
    std::atomic<bool> failed{false};
    CaptureOpener::getInstance()->setPass([&](const std::string& path, ReadInterrupt& interrupt,
                                              HistoryRecorder::OpenRefusal& refusal) {
        auto recorder = std::make_unique<HistoryRecorder>();
        const FailingAllocation noMemory = FailingAllocation::ofAtLeast(index);
        const bool opened = recorder->open(path, &interrupt, &refusal);
        failed = noMemory.failed();
        return opened ? std::move(recorder) : nullptr;
    });
    HistoryMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    press(menu->openButton());
    choose("site.db");
    EXPECT_TRUE(failed.load());
    EXPECT_EQ(answerAlert(), title("CAPTURE_MENU_OPEN_FAILED_ALERT_TITLE"));
    EXPECT_EQ(lastAlertMessage, title("CAPTURE_MENU_OPEN_NO_MEMORY_ALERT_MSG"));
    EXPECT_FALSE(state->replayMode.load());
    EXPECT_FALSE(state->replayHistory->isOpen());

    CaptureOpener::getInstance()->setPass(nullptr);
    press(menu->openButton());
    choose("site.db");
    EXPECT_TRUE(alerts().empty());
    EXPECT_TRUE(state->replayMode.load());
}

// A file with more events than a replay can index is refused before its
// index takes any memory, with the open-failed alert saying how many it
// holds and how many can be replayed (the bound lowered for the test).
TEST_F(HistoryMenuTest, AFileWithMoreEventsThanAReplayCanIndexIsRefusedSayingSo)
{
    saveLiveCapture("site.db");
    // The fresh history's first event and the ten sweeps.
    const uint64_t events = kLiveSweeps + 1;
    HistoryMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    EventTimeIndex::setMaximumEvents(events - 1);
    press(menu->openButton());
    choose("site.db");
    EventTimeIndex::setMaximumEvents(0);
    EXPECT_EQ(answerAlert(), title("CAPTURE_MENU_OPEN_FAILED_ALERT_TITLE"));
    EXPECT_EQ(lastAlertMessage, formatString(title("CAPTURE_MENU_OPEN_TOO_LARGE_ALERT_MSG").c_str(), "11", "10"));
    EXPECT_FALSE(state->replayMode.load());
    EXPECT_FALSE(state->replayHistory->isOpen());

    // At the bound, it replays.
    EventTimeIndex::setMaximumEvents(events);
    press(menu->openButton());
    choose("site.db");
    EventTimeIndex::setMaximumEvents(0);
    EXPECT_TRUE(alerts().empty());
    EXPECT_TRUE(state->replayMode.load());
}

TEST_F(HistoryMenuTest, NegativeEndsOfAnOpenedFileTakeTheOtherEndOrZero)
{
    // Stamps forged into a saved capture: both ends of the timeline take
    // the one that is not negative; with none, all five are 0.
    struct Case {
        const char* name;
        const char* forge;
        int64_t start;
        int64_t end;
    };
    const int64_t last = lastEvent;
    const Case cases[] = {
        {"first negative", "UPDATE EVENTS SET timestamp = -5 WHERE timestamp = (SELECT MIN(timestamp) FROM EVENTS)",
         last, last},
        {"all negative", "UPDATE EVENTS SET timestamp = -5 - id", 0, 0},
        {"no events", "DELETE FROM EVENTS", 0, 0},
    };
    HistoryMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = saveLiveCapture(std::string(c.name) + ".db");
        Probe(path).exec(c.forge);
        menu->openCapture(path);
        run(1.0f / 60.0f);
        EXPECT_TRUE(state->replayMode.load());
        EXPECT_EQ(state->recordedStart.load(), c.start);
        EXPECT_EQ(state->recordedEnd.load(), c.end);
        EXPECT_EQ(state->replayPosition.load(), c.start);
        EXPECT_EQ(state->replayFrom.load(), c.start);
        EXPECT_EQ(state->replayTo.load(), c.end);
        scene->processData();
        run(0.1f);
    }
    EXPECT_TRUE(alerts().empty());
}

// Captures with rows other writers, or damage, may leave, replayed and
// saved whole through Save. Events that a replay does not show (ids below
// 0) still belong to the capture: the timeline spans them, and the save
// keeps them with the others, renumbered in their order. A fractional time
// at either end is spanned too, ids that are whole real numbers are kept
// as whole numbers, and events that name no settings row the file holds
// are saved naming what they named. Rows that a capture file cannot hold
// fail the save with an alert saying what is wrong with the capture, and
// leave no file.
TEST_F(HistoryMenuTest, ACaptureIsSavedWholeOrTheAlertSaysWhatTheSaveCannotCopy)
{
    // The events table made again as `table`, each id given by `ids` (an
    // expression of the old one).
    auto events = [](const std::string& table, const std::string& ids) {
        return "ALTER TABLE EVENTS RENAME TO OLD; " + table +
               "; INSERT INTO EVENTS (id, timestamp, event_type, appstate_index, data) SELECT " + ids +
               ", timestamp, event_type, appstate_index, data FROM OLD; DROP TABLE OLD;";
    };
    const std::string columns = "timestamp INTEGER NOT NULL, event_type TINYINT(4) NOT NULL, appstate_index "
                                "INTEGER NOT NULL, data BLOB";
    const std::string anyIds = "CREATE TABLE EVENTS (id, " + columns + ")";
    // A table's definition changed after its rows were stored: a damaged
    // file.
    auto redefined = [](const std::string& table, const std::string& from, const std::string& to) {
        return "PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = replace(sql, '" + from + "', '" + to +
               "') WHERE name = '" + table + "'; PRAGMA writable_schema = OFF;";
    };
    struct Case {
        const char* name;
        std::vector<std::string> forge; // each on a connection of its own
        const char* refusal;            // the alert's message; none: saved whole
        int64_t start;
        int64_t end;
    };
    const Case cases[] = {
        {"earliest ids negative", {"UPDATE EVENTS SET id = id - 1000 WHERE id <= 5"}, nullptr, firstEvent, lastEvent},
        {"every id negative", {"UPDATE EVENTS SET id = -id"}, nullptr, firstEvent, lastEvent},
        {"fractional ends",
         {"UPDATE EVENTS SET timestamp = timestamp - 0.25 WHERE timestamp = (SELECT MIN(timestamp) FROM EVENTS);"
          "UPDATE EVENTS SET timestamp = timestamp + 0.25 WHERE timestamp = (SELECT MAX(timestamp) FROM EVENTS);"},
         nullptr, firstEvent - 1, lastEvent + 1},
        {"no settings rows", {"DELETE FROM APP_STATE"}, nullptr, firstEvent, lastEvent},
        {"ids as whole real numbers", {events(anyIds, "id + 0.0")}, nullptr, firstEvent, lastEvent},
        {"text ids", {events(anyIds, "'e' || id")}, "CAPTURE_MENU_SAVE_EVENT_IDS_ALERT_MSG", firstEvent, lastEvent},
        {"blob ids", {events(anyIds, "CAST(id AS BLOB)")}, "CAPTURE_MENU_SAVE_EVENT_IDS_ALERT_MSG", firstEvent,
         lastEvent},
        {"fractional ids", {events(anyIds, "id + 0.5")}, "CAPTURE_MENU_SAVE_EVENT_IDS_ALERT_MSG", firstEvent,
         lastEvent},
        {"an event without an id", {events(anyIds, "CASE WHEN id = 5 THEN NULL ELSE id END")},
         "CAPTURE_MENU_SAVE_EVENT_IDS_ALERT_MSG", firstEvent, lastEvent},
        {"shared ids", {events(anyIds, "(id + 1) / 2")}, "CAPTURE_MENU_SAVE_SHARED_IDS_ALERT_MSG", firstEvent,
         lastEvent},
        {"equal ids of two types in a damaged key",
         {events("CREATE TABLE EVENTS (id, " + columns + ", PRIMARY KEY (id, timestamp)) WITHOUT ROWID",
                 "CASE WHEN id = 5 THEN 4.0 ELSE id END") +
          redefined("EVENTS", "PRIMARY KEY (id, timestamp)", "PRIMARY KEY (id)")},
         "CAPTURE_MENU_SAVE_SHARED_IDS_ALERT_MSG", firstEvent, lastEvent},
        {"an event without a type",
         {redefined("EVENTS", "event_type TINYINT(4) NOT NULL", "event_type TINYINT(4)"),
          "UPDATE EVENTS SET event_type = NULL WHERE id = 5"},
         "CAPTURE_MENU_SAVE_EVENT_VALUES_ALERT_MSG", firstEvent, lastEvent},
        {"settings named by text",
         {redefined("EVENTS", "appstate_index INTEGER NOT NULL", "appstate_index"),
          "UPDATE EVENTS SET appstate_index = 'first' WHERE id = 5"},
         "CAPTURE_MENU_SAVE_EVENT_VALUES_ALERT_MSG", firstEvent, lastEvent},
        {"a damaged settings row",
         {redefined("APP_STATE", "external_atten REAL NOT NULL", "external_atten REAL"),
          "UPDATE APP_STATE SET external_atten = NULL"},
         "CAPTURE_MENU_SAVE_SETTINGS_ROWS_ALERT_MSG", firstEvent, lastEvent},
    };
    const std::string rows = "SELECT timestamp || ':' || event_type || ':' || appstate_index || ':' || hex(data) "
                             "FROM EVENTS ORDER BY id";
    HistoryMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = saveLiveCapture(std::string(c.name) + ".db");
        for (const std::string& step : c.forge)
            Probe(source).exec(step);
        const std::vector<std::string> expected = Probe(source).column(rows);
        press(menu->openButton());
        choose(std::string(c.name) + ".db");
        ASSERT_TRUE(state->replayMode.load());
        EXPECT_EQ(state->recordedStart.load(), c.start);
        EXPECT_EQ(state->recordedEnd.load(), c.end);

        const std::vector<std::string> before = menutest::folderNames(folder);
        const std::string saved = std::string(c.name) + " saved";
        const std::string answer = saveAs(menu->saveButton(), std::u32string(saved.begin(), saved.end()));
        if (c.refusal) {
            EXPECT_EQ(answer, title("CAPTURE_MENU_SAVE_FAILED_ALERT_TITLE"));
            EXPECT_EQ(lastAlertMessage, title(c.refusal));
            EXPECT_EQ(menutest::folderNames(folder), before) << "a file was left";
        } else {
            EXPECT_EQ(answer, title("CAPTURE_MENU_SAVE_SUCCESS_ALERT_TITLE"));
            Probe probe(folder + saved + ".db");
            EXPECT_EQ(probe.column(rows), expected);
            EXPECT_EQ(probe.integer("SELECT MIN(id) FROM EVENTS"), 1);
            EXPECT_EQ(probe.integer("SELECT COUNT(*) FROM EVENTS WHERE typeof(id) <> 'integer'"), 0);
        }
        press(menu->liveButton());
    }
}

// Event times at the ends of 64 bits forged into saved captures, opened
// through the picker: a time later than the timeline can show refuses the
// file with the open-failed alert; the latest it can show, and a time
// before 1970 (the start then takes the end), replay, and a frame that
// plays far past the end stops there.
TEST_F(HistoryMenuTest, EventTimesAtTheEndsOf64BitsReplayOrAreRefused)
{
    const std::string max = std::to_string(std::numeric_limits<int64_t>::max());
    const std::string min = std::to_string(std::numeric_limits<int64_t>::min());
    const int64_t latest = CaptureValidation::kLatestEventTime;
    const std::string newest = " WHERE id = (SELECT MAX(id) FROM EVENTS)";
    const std::string oldest = " WHERE id = (SELECT MIN(id) FROM EVENTS)";
    struct Case {
        const char* name;
        std::string forge;
        bool opens;
        int64_t start;
        int64_t end;
    };
    const Case cases[] = {
        {"newest at the int64 end", "UPDATE EVENTS SET timestamp = " + max + newest, false, 0, 0},
        {"all just below it", "UPDATE EVENTS SET timestamp = " + max + " - id", false, 0, 0},
        {"one past the latest", "UPDATE EVENTS SET timestamp = " + std::to_string(latest + 1) + newest, false, 0, 0},
        {"both ends",
         "UPDATE EVENTS SET timestamp = " + min + oldest + "; UPDATE EVENTS SET timestamp = " + max + newest, false, 0,
         0},
        {"newest at the latest",
         "UPDATE EVENTS SET timestamp = timestamp + " + std::to_string(latest - lastEvent), true,
         firstEvent + (latest - lastEvent), latest},
        {"oldest at the int64 start", "UPDATE EVENTS SET timestamp = " + min + oldest, true, lastEvent, lastEvent},
    };
    HistoryMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Probe(saveLiveCapture(std::string(c.name) + ".db")).exec(c.forge);
        press(menu->openButton());
        choose(std::string(c.name) + ".db");
        if (!c.opens) {
            EXPECT_EQ(answerAlert(), title("CAPTURE_MENU_OPEN_FAILED_ALERT_TITLE"));
            EXPECT_FALSE(state->replayMode.load());
            EXPECT_FALSE(state->replayHistory->isOpen());
            continue;
        }
        EXPECT_TRUE(alerts().empty());
        ASSERT_TRUE(state->replayMode.load());
        EXPECT_EQ(state->recordedStart.load(), c.start);
        EXPECT_EQ(state->recordedEnd.load(), c.end);
        state->replayPaused = 0;
        scene->processData();
        step(1.0e6f); // a frame of eleven days
        EXPECT_EQ(state->replayPosition.load(), c.end);
        scene->processData();
        state->replayPaused = 1;
        press(menu->liveButton());
    }
}

// A save into a data folder that cannot be written says so, with the
// system's words, rather than sending the user to check the disk space.
TEST_F(HistoryMenuTest, ASaveIntoAReadOnlyFolderSaysTheFolderCannotBeWritten)
{
    HistoryMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    const std::vector<std::string> before = menutest::folderNames(folder);
    {
        menutest::ReadOnlyFolder readOnly(folder);
        EXPECT_EQ(saveAs(menu->saveButton(), U"kept"), title("CAPTURE_MENU_SAVE_FAILED_ALERT_TITLE"));
    }
    EXPECT_EQ(lastAlertMessage,
              formatString(title("CAPTURE_MENU_SAVE_NOT_WRITABLE_ALERT_MSG").c_str(), std::strerror(EACCES)));
    EXPECT_EQ(menutest::folderNames(folder), before);
    // Writable again, the same name saves.
    EXPECT_EQ(saveAs(menu->saveButton(), U"kept"), title("CAPTURE_MENU_SAVE_SUCCESS_ALERT_TITLE"));
}

// A data folder that another running program holds (this program's moved
// aside, and one of the other's at its name): the save writes nothing
// there and says why. Back in place, the same name saves.
TEST_F(HistoryMenuTest, ASaveIntoADataFolderAnotherProgramHoldsSaysSoAndWritesNothing)
{
    HistoryMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    {
        menutest::DataFolderOfAnotherProgram other(folder);
        EXPECT_EQ(saveAs(menu->saveButton(), U"kept"), title("CAPTURE_MENU_SAVE_FAILED_ALERT_TITLE"));
        EXPECT_EQ(menutest::folderNames(folder), std::vector<std::string>());
    }
    EXPECT_EQ(lastAlertMessage,
              formatString(title("CAPTURE_MENU_SAVE_ERROR_ALERT_MSG").c_str(),
                           formatString(title("DATA_FOLDER_HELD_ELSEWHERE_REASON").c_str(), folder.c_str()).c_str()));
    EXPECT_EQ(saveAs(menu->saveButton(), U"kept"), title("CAPTURE_MENU_SAVE_SUCCESS_ALERT_TITLE"));
}

// The disk found full by a save, before it begins or half-way through its
// copy (the writes fail from then on, at the store's seam, as they do on a
// full disk; the recording is long enough that the copy writes its file out
// as it goes): the alert says the disk is full, and no file is left. With
// room again, the same name saves.
TEST_F(HistoryMenuTest, ASaveThatFindsTheDiskFullSaysSo)
{
    recordTime = firstEvent + kSecond / 2;
    for (int i = 0; i < 20000; ++i)
        recordSweep(*state->liveHistory, -70.0f);
    HistoryMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    const std::vector<std::string> before = menutest::folderNames(folder);
    struct Case {
        const char* name;
        int fullAfter; // pieces of the copy; 0: before the save
    };
    // Half-way: past the survey's twenty pieces, a few pieces copied. The
    // save is held meanwhile, so that its thread is in no write.
    for (const Case& c : {Case{"before", 0}, Case{"half-way", 25}}) {
        SCOPED_TRACE(c.name);
        std::optional<FailingWrites> full;
        if (c.fullAfter == 0) {
            full.emplace(ENOSPC);
            press(menu->saveButton());
            typeName(U"kept");
        } else {
            HeldSave held(c.fullAfter);
            press(menu->saveButton());
            typeName(U"kept", false);
            ASSERT_TRUE(held.reached());
            full.emplace(ENOSPC);
            held.release();
            run(0.6f);
        }
        full.reset();
        EXPECT_EQ(answerAlert(), title("CAPTURE_MENU_SAVE_FAILED_ALERT_TITLE"));
        EXPECT_EQ(lastAlertMessage, title("CAPTURE_MENU_SAVE_DISK_FULL_ALERT_MSG"));
        EXPECT_EQ(menutest::folderNames(folder), before);
    }
    EXPECT_EQ(saveAs(menu->saveButton(), U"kept"), title("CAPTURE_MENU_SAVE_SUCCESS_ALERT_TITLE"));
    expectCapture("kept.db", firstEvent, lastEvent);
}

// A save pressed while another program holds the live database's write
// lock (an SQLite browser with a change pending) waits for the readings
// recorded before it that the lock holds back, an alert saying why and how
// many while it waits; hidden with OK, it comes back naming the disk once
// the lock is let go while a slow disk holds the writes up, where it stayed
// hidden, blaming the lock. Once the readings are written it saves them
// all, and "Capture Saved" takes the waiting alert's place.
TEST_F(HistoryMenuTest, ASaveThatWaitsForTheRecordingSaysWhyAndSavesEveryReadingOnceItCan)
{
    HistoryMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    {
        OtherWriter other(testsupport::testFolder("history") + "/live.db", "BEGIN IMMEDIATE;");
        ASSERT_EQ(other.said(), "ready");
        // Three sweeps within the range the save takes, held back.
        const std::vector<float> sweep(256, -50.0f);
        for (int i = 0; i < 3; ++i) {
            recordTime = lastEvent - 300 + 100 * i;
            state->liveHistory->recordSpectrum(sweep.data(), 256, BandCode::k2_4GHz);
        }
        press(menu->saveButton());
        typeName(U"waited", false);
        for (int i = 0; i < 100 && alerts().empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            BarFixture::run(1.0f / 60.0f);
        }
        const std::vector<AlertViewLayer*> up = alerts();
        ASSERT_EQ(up.size(), 1u) << "no alert says why the save waits";
        EXPECT_EQ(up.back()->getTitle(), title("CAPTURE_MENU_SAVE_WAITING_ALERT_TITLE"));
        const std::string why = formatString(localizedString("CAPTURE_MENU_SAVE_WAITING_LOCKED_ALERT_MSG").c_str(), "3",
                                             (tempFolderLocation() + "history.db").c_str());
        EXPECT_EQ(up.back()->getMessage(), why);
        EXPECT_FALSE(std::filesystem::exists(folder + "waited.db"));
        // Its OK only hides it. The lock let go while the disk then holds
        // the writes up, it comes back naming the disk.
        tap(menutest::alertButton(up.back(), 0));
        BarFixture::run(0.6f);
        EXPECT_TRUE(alerts().empty());
        testsupport::SlowWrites slow("live.db-wal", std::chrono::milliseconds(1500));
        EXPECT_EQ(other.end(), 0);
        for (int i = 0; i < 100 && alerts().empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            BarFixture::run(1.0f / 60.0f);
        }
        const std::vector<AlertViewLayer*> again = alerts();
        ASSERT_EQ(again.size(), 1u) << "the alert did not come back with the disk's cause";
        EXPECT_EQ(again.back()->getMessage(),
                  formatString(localizedString("CAPTURE_MENU_SAVE_WAITING_SLOW_ALERT_MSG").c_str(), "3",
                               (tempFolderLocation() + "history.db").c_str()));
    }
    run(0.6f);
    EXPECT_EQ(answerAlert(), title("CAPTURE_MENU_SAVE_SUCCESS_ALERT_TITLE"));
    EXPECT_TRUE(alerts().empty()) << "the waiting alert stayed up";
    HistoryStore saved;
    ASSERT_TRUE(saved.open(folder + "waited.db"));
    const size_t recorded = state->liveHistory->readEvents(firstEvent, lastEvent, false).size();
    EXPECT_EQ(saved.readEvents(firstEvent, lastEvent, false).size(), recorded);
    EXPECT_EQ(recorded, static_cast<size_t>(kLiveSweeps) + 3 + 1);
}

// "Capture Saved" only once the save is on the disk: the data folder is
// synced after the file took its name and before the alert, which waits
// for that sync; a folder that cannot be synced (a failing disk) fails the
// save with the system's words, and no file is left. A power cut cannot
// be made in a test: the order of the calls is seen at the system's sync.
TEST_F(HistoryMenuTest, ASaveIsToldSavedOnlyOnceItsNameIsOnTheDisk)
{
    HistoryMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    const struct {
        const char32_t* typed;
        const char* name;
        int error;
        const char* alert;
    } cases[] = {
        {U"synced", "synced.db", 0, "CAPTURE_MENU_SAVE_SUCCESS_ALERT_TITLE"},
        {U"failing disk", "failing disk.db", EIO, "CAPTURE_MENU_SAVE_FAILED_ALERT_TITLE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> before = menutest::folderNames(folder);
        std::mutex mutex;
        std::condition_variable changed;
        bool reached = false;
        bool released = false;
        std::vector<std::string> atTheSync;
        {
            testsupport::FileSyncs syncs([&](const std::string& path) {
                if (path + "/" != folder)
                    return 0;
                std::unique_lock<std::mutex> lock(mutex);
                atTheSync = menutest::folderNames(folder);
                reached = true;
                changed.notify_all();
                changed.wait_for(lock, std::chrono::seconds(10), [&] { return released; });
                return c.error;
            });
            press(menu->saveButton());
            typeName(c.typed, false);
            {
                std::unique_lock<std::mutex> lock(mutex);
                ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return reached; }))
                    << "the data folder was not synced";
            }
            // The file has its name, and nothing else is there.
            std::vector<std::string> named = before;
            named.push_back(c.name);
            std::sort(named.begin(), named.end());
            EXPECT_EQ(atTheSync, named);
            // Until the sync is done the user is told nothing.
            for (int frame = 0; frame < 10; ++frame)
                BarFixture::run(1.0f / 60.0f);
            EXPECT_TRUE(alerts().empty());
            EXPECT_FALSE(menu->saveButton()->isEnabled());
            {
                std::lock_guard<std::mutex> lock(mutex);
                released = true;
                changed.notify_all();
            }
            run(0.6f);
        }
        EXPECT_EQ(answerAlert(), title(c.alert));
        if (c.error) {
            EXPECT_EQ(lastAlertMessage,
                      formatString(title("CAPTURE_MENU_SAVE_ERROR_ALERT_MSG").c_str(), std::strerror(c.error)));
            EXPECT_EQ(menutest::folderNames(folder), before);
        } else {
            expectCapture(c.name, firstEvent, lastEvent);
        }
    }
}

TEST_F(HistoryMenuTest, SavesCheckTheNameAndNeverReplaceAnything)
{
    menutest::writeFile(folder + "kept.db", "a file of the user's");
    fs::create_directory(folder + "folder.db");
    fs::create_symlink(folder + "nowhere", folder + "dangling.db");
    const std::vector<std::string> before = menutest::folderNames(folder);
    HistoryMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);

    struct Case {
        std::u32string typed;
        const char* alert;
        const char* existing;
    };
    const Case refused[] = {
        {U"   ", "CAPTURE_MENU_EMPTY_FILENAME_ALERT_TITLE", nullptr},
        {U"a/b", "CAPTURE_MENU_INVALID_FILENAME_ALERT_TITLE", nullptr},
        {U"..", "CAPTURE_MENU_INVALID_FILENAME_ALERT_TITLE", nullptr},
        {U"  kept  ", "CAPTURE_MENU_FILE_EXISTS_ALERT_TITLE", "kept.db"},
        {U"folder", "CAPTURE_MENU_FILE_EXISTS_ALERT_TITLE", "folder.db"},
        {U"dangling", "CAPTURE_MENU_FILE_EXISTS_ALERT_TITLE", "dangling.db"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.alert);
        press(menu->saveButton());
        auto* entry = dynamic_cast<LabelInputMenu*>(controller->topMenu());
        ASSERT_NE(entry, nullptr);
        // Hanging from the top edge, centred.
        EXPECT_FLOAT_EQ(entry->getBoundingBox().getMaxY(), 640);
        EXPECT_FLOAT_EQ(entry->getBoundingBox().getMidX(), 480);
        EXPECT_EQ(entry->titleLabel()->getString(), title("CAPTURE_MENU_SAVE_LABEL_TITLE"));
        typeName(c.typed);
        EXPECT_EQ(answerAlert(), title(c.alert));
        if (c.existing) {
            EXPECT_EQ(lastAlertMessage, formatString(title("CAPTURE_MENU_FILE_EXISTS_ALERT_MSG").c_str(), c.existing));
        }
        EXPECT_EQ(controller->topMenu(), menu);
    }
    EXPECT_EQ(menutest::folderNames(folder), before);
    EXPECT_EQ(menutest::readFile(folder + "kept.db"), "a file of the user's");

    // Names that mean something to SQL or a shell are file names like any
    // other; the live database is read, never changed.
    const int64_t liveEvents = liveEventCount();
    for (const char32_t* typed : {U"Bob's run", U"a\"b", U"x; DROP TABLE EVENTS;--", U"\u65e5\u672c"})
        EXPECT_EQ(saveAs(menu->saveButton(), typed), title("CAPTURE_MENU_SAVE_SUCCESS_ALERT_TITLE"));
    for (const char* name : {"Bob's run.db", "a\"b.db", "x; DROP TABLE EVENTS;--.db", "\xe6\x97\xa5\xe6\x9c\xac.db"}) {
        SCOPED_TRACE(name);
        HistoryStore saved;
        ASSERT_TRUE(saved.open(folder + name));
        EXPECT_EQ(saved.readEvents(0, std::numeric_limits<int64_t>::max(), false).size(),
                  static_cast<size_t>(liveEvents));
    }
    EXPECT_EQ(liveEventCount(), liveEvents);
    EXPECT_FALSE(state->replayMode.load()) << "a plain save is not opened";

    // Nothing to read from: the save fails and writes nothing.
    state->liveHistory->close();
    EXPECT_EQ(saveAs(menu->saveButton(), U"late"), title("CAPTURE_MENU_SAVE_FAILED_ALERT_TITLE"));
    EXPECT_FALSE(fs::exists(folder + "late.db"));
    EXPECT_TRUE(alerts().empty());
}

TEST_F(HistoryMenuTest, ATrimSaveWhileReplayingSavesTheRangeFixedAtThePressAndReplaysIt)
{
    // A capture of ten sweeps, replayed.
    HistoryMenu* menu = replaySavedCapture("whole.db");
    ASSERT_NE(menu, nullptr);
    press(menu->trimGuideButton());
    // The trim range: the 3rd to the 6th sweep.
    const int64_t from = firstEvent + 3 * kSecond;
    const int64_t to = firstEvent + 6 * kSecond;
    state->replayFrom = from;
    state->replayTo = to;

    press(menu->trimSaveButton());
    EXPECT_TRUE(menu->exportFromReplay());
    EXPECT_TRUE(menu->reopenAfterSave());
    // The replay bar moving while the name is typed changes nothing.
    state->replayFrom = firstEvent;
    typeName(U"trimmed");
    EXPECT_EQ(answerAlert(), title("CAPTURE_MENU_SAVE_SUCCESS_ALERT_TITLE"));

    EXPECT_FALSE(menu->reopenAfterSave());
    EXPECT_TRUE(state->replayMode.load());
    EXPECT_EQ(state->recordedStart.load(), from);
    EXPECT_EQ(state->recordedEnd.load(), to);
    EXPECT_TRUE(link->isSuspended());
    state->replayPosition = to;
    scene->processData();
    EXPECT_EQ(storedSweeps(), 4);

    // A whole save of the replayed file from there is the trimmed file's
    // events again, and stays live-or-replay as it was.
    EXPECT_EQ(saveAs(menu->saveButton(), U"again"), title("CAPTURE_MENU_SAVE_SUCCESS_ALERT_TITLE"));
    EXPECT_FALSE(menu->reopenAfterSave());
    expectCapture("again.db", from, to);
    EXPECT_EQ(state->recordedStart.load(), from);
}

// Another capture moved onto the name of the file being shown while it is
// shown: a save holds what is shown, read through the connection that
// shows it, not the file that has the name now. The same for the replayed
// file and for the live database.
TEST_F(HistoryMenuTest, ASaveHoldsWhatIsShownWhenAnotherFileTakesItsName)
{
    // Another capture: the live events of the last four seconds only.
    const std::string other = testsupport::testFolder("history") + "/other.db";
    ASSERT_TRUE(state->liveHistory->exportRange(other, lastEvent - 3 * kSecond, lastEvent));
    auto moveOtherOnto = [&](const std::string& path) {
        const std::string moving = path + ".moving";
        fs::copy_file(other, moving);
        fs::rename(moving, path);
    };
    const size_t shownEvents = static_cast<size_t>(liveEventCount());
    auto expectShownEvents = [&](const std::string& name) {
        HistoryStore saved;
        ASSERT_TRUE(saved.open(folder + name));
        EXPECT_EQ(saved.readEvents(0, std::numeric_limits<int64_t>::max(), false).size(), shownEvents) << name;
        EXPECT_EQ(saved.earliestEventTimestamp(), firstEvent) << name;
        EXPECT_EQ(saved.latestEventTimestamp(), lastEvent) << name;
    };

    HistoryMenu* menu = replaySavedCapture("shown.db");
    ASSERT_NE(menu, nullptr);
    moveOtherOnto(folder + "shown.db");
    EXPECT_EQ(saveAs(menu->saveButton(), U"from replay"), title("CAPTURE_MENU_SAVE_SUCCESS_ALERT_TITLE"));
    expectShownEvents("from replay.db");

    press(menu->liveButton());
    state->recordedStart = firstEvent;
    moveOtherOnto(testsupport::testFolder("history") + "/live.db");
    EXPECT_EQ(saveAs(menu->saveButton(), U"from live"), title("CAPTURE_MENU_SAVE_SUCCESS_ALERT_TITLE"));
    expectShownEvents("from live.db");
}

// A save copies beside the frames: while it runs, the frames go on with
// the wheels turning, the data step reads and the recorder records (none of
// them waits for the copy), and the save buttons rest. The file holds the
// range as it was recorded when the save began, although sweeps within it
// arrive and the recording starts afresh meanwhile.
TEST_F(HistoryMenuTest, ASaveCopiesBesideTheFramesWhatWasRecordedWhenItBegan)
{
    const int64_t recorded = liveEventCount();
    controller->requestActivityWheels(false); // no data step asks for them
    HistoryMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    {
        HeldSave held(1); // the copy has begun
        press(menu->saveButton());
        typeName(U"kept", false);
        ASSERT_TRUE(held.reached());
        const int64_t before = now;
        for (int frame = 0; frame < 30; ++frame) {
            BarFixture::run(1.0f / 60.0f);
            ASSERT_TRUE(wheelsTurning()) << "frame " << frame;
        }
        EXPECT_GT(now, before);
        EXPECT_FALSE(menu->saveButton()->isEnabled());
        EXPECT_TRUE(alerts().empty());
        recordTime = firstEvent + kSecond / 2;
        recordSweep(*state->liveHistory, -50.0f);
        scene->processData();
        EXPECT_EQ(liveEventCount(), recorded + 1);
        {
            RetryLock lock(state->sweepMutex);
            state->liveHistory->startNewHistory();
        }
        EXPECT_LT(liveEventCount(), recorded);
        held.release();
        run(0.6f);
        EXPECT_FALSE(held.gaveUp()) << "nothing went on beside the copy";
    }
    EXPECT_EQ(answerAlert(), title("CAPTURE_MENU_SAVE_SUCCESS_ALERT_TITLE"));
    EXPECT_FALSE(wheelsTurning());
    EXPECT_TRUE(unselected(menu->saveButton()));
    HistoryStore saved;
    ASSERT_TRUE(saved.open(folder + "kept.db"));
    EXPECT_EQ(static_cast<int64_t>(saved.readEvents(0, std::numeric_limits<int64_t>::max(), false).size()), recorded);
    EXPECT_EQ(saved.earliestEventTimestamp(), firstEvent);
    EXPECT_EQ(saved.latestEventTimestamp(), lastEvent);
}

// While a trim save of the replayed file runs, the user goes live, or
// opens another file: that happens at once, and stays so; the save goes on
// from the file it began with, and its file is not replayed.
TEST_F(HistoryMenuTest, LiveOrAnotherFileDuringATrimSaveWinsAndTheSaveHoldsTheRange)
{
    saveLiveCapture("second.db");
    const int64_t from = firstEvent + 3 * kSecond;
    const int64_t to = firstEvent + 6 * kSecond;
    struct Case {
        const char* name;
        bool live;
    };
    for (const Case& c : {Case{"live", true}, Case{"another file", false}}) {
        SCOPED_TRACE(c.name);
        HistoryMenu* menu = replaySavedCapture(std::string("whole ") + c.name + ".db");
        ASSERT_NE(menu, nullptr);
        if (!state->replayTrimGuide.load())
            press(menu->trimGuideButton());
        state->replayFrom = from;
        state->replayTo = to;
        const std::string trimmed = std::string("trimmed ") + c.name;
        {
            HeldSave held(1);
            press(menu->trimSaveButton());
            typeName(std::u32string(trimmed.begin(), trimmed.end()), false);
            ASSERT_TRUE(held.reached());
            now += 30 * kSecond;
            pressedAt = now;
            if (c.live) {
                tap(menu->liveButton());
                BarFixture::run(0.6f);
                expectLive();
            } else {
                tap(menu->openButton());
                BarFixture::run(0.6f);
                choose("second.db", false);
                CaptureOpener::getInstance()->wait();
                BarFixture::run(2.0f / 60.0f);
                EXPECT_TRUE(state->replayMode.load());
                EXPECT_EQ(state->recordedStart.load(), firstEvent);
            }
            held.release();
            run(0.6f);
        }
        EXPECT_EQ(answerAlert(), title("CAPTURE_MENU_SAVE_SUCCESS_ALERT_TITLE"));
        expectCapture(trimmed + ".db", from, to);
        EXPECT_FALSE(CaptureOpener::getInstance()->busy());
        if (c.live) {
            expectLive();
        } else {
            EXPECT_TRUE(state->replayMode.load());
            EXPECT_EQ(state->recordedStart.load(), firstEvent) << "second.db is replayed still";
            EXPECT_EQ(state->recordedEnd.load(), lastEvent);
        }
        press(menu->liveButton());
        controller->closeAllMenus();
    }
}

// The program closing while a save copies (its exit stops the saver): the
// copy ends at once, and neither the file nor its temporary is left. What
// it read goes on as before, and saves again. From the live database and
// from a replayed file.
TEST_F(HistoryMenuTest, ClosingDuringASaveLeavesNoFile)
{
    for (const bool replay : {false, true}) {
        SCOPED_TRACE(replay ? "replay" : "live");
        HistoryMenu* menu = replay ? replaySavedCapture("shown.db") : openMenu();
        ASSERT_NE(menu, nullptr);
        const std::vector<std::string> before = menutest::folderNames(folder);
        {
            HeldSave held(3); // begun, surveyed, and the first events copied
            press(menu->saveButton());
            typeName(U"kept", false);
            ASSERT_TRUE(held.reached());
            EXPECT_GT(menutest::folderNames(folder).size(), before.size()) << "no temporary file";
            const auto closing = std::chrono::steady_clock::now();
            CaptureSaver::getInstance()->stop();
            EXPECT_LT(std::chrono::steady_clock::now() - closing, std::chrono::seconds(5));
        }
        BarFixture::run(0.6f);
        EXPECT_TRUE(alerts().empty());
        EXPECT_FALSE(wheelsTurning());
        EXPECT_EQ(menutest::folderNames(folder), before);

        state->replayPosition = state->recordedEnd.load();
        scene->setNeedsDataReload();
        scene->processData();
        EXPECT_EQ(storedSweeps(), kLiveSweeps);
        controller->closeAllMenus();
        menu = openMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(saveAs(menu->saveButton(), replay ? U"again from replay" : U"again from live"),
                  title("CAPTURE_MENU_SAVE_SUCCESS_ALERT_TITLE"));
        expectCapture(replay ? "again from replay.db" : "again from live.db", firstEvent, lastEvent);
        controller->closeAllMenus();
    }
}

// The folders the program writes into renamed while it runs. The live
// recording goes on into its database, now under the new name, and stays
// saveable: a save from the menu holds every event recorded, also those
// recorded after the rename. A save under way when its data folder is
// renamed is finished there, where its temporary is now, and leaves no
// temporary anywhere.
TEST_F(HistoryMenuTest, FoldersRenamedWhileTheProgramRunsKeepWhatIsRecordedSaveable)
{
    const std::string history = testsupport::testFolder("history");
    fs::rename(history, history + " moved");
    recordTime = lastEvent;
    recordSweep(*state->liveHistory, -50.0f);
    const int64_t recorded = liveEventCount();
    state->recordedEnd = recordTime;
    HistoryMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(saveAs(menu->saveButton(), U"after the rename"), title("CAPTURE_MENU_SAVE_SUCCESS_ALERT_TITLE"))
        << lastAlertMessage;
    {
        HistoryStore saved;
        ASSERT_TRUE(saved.open(folder + "after the rename.db"));
        EXPECT_EQ(static_cast<int64_t>(saved.readEvents(0, std::numeric_limits<int64_t>::max(), false).size()),
                  recorded);
    }

    const std::string moved = folder.substr(0, folder.size() - 1) + " moved/";
    {
        HeldSave held(3); // begun, surveyed, and the first events copied
        press(menu->saveButton());
        typeName(U"during the rename", false);
        ASSERT_TRUE(held.reached());
        fs::rename(folder, moved);
        held.release();
        run(0.6f);
    }
    EXPECT_EQ(answerAlert(), title("CAPTURE_MENU_SAVE_SUCCESS_ALERT_TITLE")) << lastAlertMessage;
    EXPECT_EQ(menutest::folderNames(moved), (std::vector<std::string>{"after the rename.db", "during the rename.db"}));
    HistoryStore saved;
    ASSERT_TRUE(saved.open(moved + "during the rename.db"));
    EXPECT_EQ(static_cast<int64_t>(saved.readEvents(0, std::numeric_limits<int64_t>::max(), false).size()),
              recorded);
}

// An exception on the save's thread ends the copy: no memory for a piece,
// or a resource the system does not give, after the new file is attached,
// after the events are copied, or once the copy is complete. The save ends
// in the save-failed alert with the system's words, leaves neither the file
// nor its temporary, the save buttons come back, and the next save from the
// same connection saves. From the live database and from a replayed file.
TEST_F(HistoryMenuTest, ASaveEndedByAnExceptionSaysWhyAndLeavesNoFile)
{
    const auto noMemory = [] { throw std::bad_alloc(); };
    const auto noResource = [] { throw std::system_error(EAGAIN, std::generic_category()); };
    struct Case {
        const char* name;
        bool replay;
        int piece; // 1 attaches the new file, 3 copies the events, 4 completes it
        std::function<void()> fail;
        std::string detail;
    };
    const Case cases[] = {
        {"live, no memory once attached", false, 1, noMemory, std::strerror(ENOMEM)},
        {"live, no memory with the events copied", false, 3, noMemory, std::strerror(ENOMEM)},
        {"replay, no resource once complete", true, 4, noResource, std::strerror(EAGAIN)},
        {"replay, no memory with the events copied", true, 3, noMemory, std::strerror(ENOMEM)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HistoryMenu* menu = c.replay ? replaySavedCapture(std::string("shown ") + c.name + ".db") : openMenu();
        ASSERT_NE(menu, nullptr);
        const std::vector<std::string> before = menutest::folderNames(folder);
        int pieces = 0;
        CaptureSaver::getInstance()->setAfterPiece([&pieces, &c](const ReadInterrupt&) {
            if (++pieces == c.piece)
                c.fail();
        });
        EXPECT_EQ(saveAs(menu->saveButton(), U"kept"), title("CAPTURE_MENU_SAVE_FAILED_ALERT_TITLE"));
        CaptureSaver::getInstance()->setAfterPiece(nullptr);
        EXPECT_EQ(pieces, c.piece);
        EXPECT_EQ(lastAlertMessage,
                  formatString(title("CAPTURE_MENU_SAVE_ERROR_ALERT_MSG").c_str(), c.detail.c_str()));
        EXPECT_EQ(menutest::folderNames(folder), before);
        EXPECT_FALSE(wheelsTurning());
        EXPECT_TRUE(unselected(menu->saveButton()));

        EXPECT_EQ(saveAs(menu->saveButton(), U"kept"), title("CAPTURE_MENU_SAVE_SUCCESS_ALERT_TITLE"));
        expectCapture("kept.db", firstEvent, lastEvent);
        fs::remove(folder + "kept.db");
        press(menu->liveButton());
        controller->closeAllMenus();
        run(0.6f);
    }
}

TEST_F(HistoryMenuTest, AFileThatDoesNotOpenLeavesLiveAsItWasAndEndsAReplay)
{
    menutest::writeFile(folder + "broken.db", "not a capture");
    saveLiveCapture("good.db");
    HistoryMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);

    // From live: the alert, and what was recorded so far is still what a
    // save covers.
    press(menu->openButton());
    choose("broken.db");
    EXPECT_EQ(answerAlert(), title("CAPTURE_MENU_OPEN_FAILED_ALERT_TITLE"));
    EXPECT_FALSE(state->replayMode.load());
    EXPECT_FALSE(state->replayHistory->isOpen());
    EXPECT_FALSE(link->isSuspended());
    EXPECT_EQ(state->recordedStart.load(), firstEvent);
    EXPECT_EQ(saveAs(menu->saveButton(), U"kept"), title("CAPTURE_MENU_SAVE_SUCCESS_ALERT_TITLE"));
    expectCapture("kept.db", firstEvent, lastEvent);

    // From a replay: the file closes and live starts afresh.
    press(menu->openButton());
    choose("good.db");
    ASSERT_TRUE(state->replayMode.load());
    ASSERT_TRUE(link->isSuspended());
    press(menu->openButton());
    choose("broken.db");
    EXPECT_EQ(answerAlert(), title("CAPTURE_MENU_OPEN_FAILED_ALERT_TITLE"));
    expectLive();
    EXPECT_FALSE(state->replayHistory->isOpen());
}

// A capture listed by the picker and replaced by a FIFO before Select: the
// open-failed alert at once, without waiting for a writer to the FIFO (a
// watchdog stands in as one if the open waits, and the test fails).
TEST_F(HistoryMenuTest, AFifoPutInPlaceOfAListedCaptureIsRefusedWithoutWaiting)
{
    const std::string path = saveLiveCapture("swapped.db");
    HistoryMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    press(menu->openButton());
    auto* picker = dynamic_cast<FilePickerViewMenu*>(controller->topMenu());
    ASSERT_NE(picker, nullptr);
    ASSERT_EQ(picker->files(), std::vector<std::string>{"swapped.db"});
    ASSERT_EQ(::unlink(path.c_str()), 0);
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);

    std::mutex mutex;
    std::condition_variable done;
    bool opened = false;
    bool hadToWrite = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (done.wait_for(lock, std::chrono::seconds(10), [&] { return opened; }))
            return;
        const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
        hadToWrite = writer >= 0;
        if (writer >= 0)
            ::close(writer);
    });
    choose("swapped.db");
    {
        std::lock_guard<std::mutex> lock(mutex);
        opened = true;
    }
    done.notify_one();
    watchdog.join();

    EXPECT_FALSE(hadToWrite) << "the open waited for a writer to the FIFO";
    EXPECT_EQ(answerAlert(), title("CAPTURE_MENU_OPEN_FAILED_ALERT_TITLE"));
    EXPECT_FALSE(state->replayMode.load());
    EXPECT_FALSE(state->replayHistory->isOpen());
    EXPECT_FALSE(link->isSuspended());
}

// A capture whose access-point list names every band code a byte can hold,
// more than a band's thousand networks on some, replayed through the menu:
// the networks of the three bands the format defines are shown, at most a
// thousand each, the others left out. The table counts them.
TEST_F(HistoryMenuTest, AReplayedListKeepsTheCapOfNetworksPerBandWhateverItsBandCodes)
{
    std::vector<std::unique_ptr<AccessPoint>> list;
    auto add = [&list](int band, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            auto network = std::make_unique<AccessPoint>();
            const uint32_t n = static_cast<uint32_t>(list.size());
            network->bssid[3] = static_cast<uint8_t>(n >> 16);
            network->bssid[4] = static_cast<uint8_t>(n >> 8);
            network->bssid[5] = static_cast<uint8_t>(n);
            network->band = band;
            network->primaryChannel = 1;
            network->rssi = -60.0f;
            list.push_back(std::move(network));
        }
    };
    const size_t most = AppState::kMaxNetworksPerBand;
    for (int band = 0; band <= 255; ++band)
        add(band, band <= 3 || band == 255 ? most + 1 : 1);
    recordTime = lastEvent;
    state->liveHistory->recordSsidList(list);
    HistoryMenu* menu = replaySavedCapture("bands.db");
    ASSERT_NE(menu, nullptr);
    state->replayPosition = state->recordedEnd.load();
    scene->setNeedsDataReload();
    scene->processData();
    {
        RetryLock lock(state->accessPointMutex);
        std::map<int32_t, size_t> perBand;
        for (const auto& network : state->accessPoints)
            ++perBand[network->band];
        EXPECT_EQ(perBand, (std::map<int32_t, size_t>{{0, most}, {1, most}, {2, most}}));
    }
    closeMenusAndReplayBar();
    scene->openSSIDTable();
    ASSERT_NE(scene->ssidTable(), nullptr);
    step(1.0f / 60.0f);
    EXPECT_EQ(scene->ssidTable()->infoLabel()->getString(),
              formatString(title("SSID_TABLE_INFO_LABEL").c_str(), static_cast<int>(3 * most),
                           static_cast<int>(state->ssidScanCount.load())));
    scene->closeSSIDTable();
}

// Files that are no capture, or hostile ones, opened through the menu and
// followed by data steps and frames: a refused file gives the open-failed
// alert and live; one that opens replays what it can. Nothing crashes.
TEST_F(HistoryMenuTest, DamagedAndHostileFilesEndInTheAlertAndLiveOrAReplay)
{
    const int64_t liveEvents = liveEventCount();
    const std::string good = saveLiveCapture("good.db");
    const std::string bytes = menutest::readFile(good);
    const int64_t big = std::numeric_limits<int64_t>::max();
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        bool opens;
    };
    const Case cases[] = {
        {"text", [](const std::string& p) { menutest::writeFile(p, "not a capture\n"); }, false},
        {"empty", [](const std::string& p) { menutest::writeFile(p, ""); }, false},
        {"truncated", [&](const std::string& p) { menutest::writeFile(p, bytes.substr(0, bytes.size() / 2)); },
         false},
        {"views",
         [&](const std::string& p) {
             menutest::writeFile(p, bytes);
             Probe(p).exec("ALTER TABLE EVENTS RENAME TO E; CREATE VIEW EVENTS AS SELECT * FROM E;"
                           "ALTER TABLE APP_STATE RENAME TO A; CREATE VIEW APP_STATE AS SELECT * FROM A;");
         },
         false},
        {"trigger",
         [&](const std::string& p) {
             menutest::writeFile(p, bytes);
             Probe(p).exec("CREATE TABLE LOG (x); CREATE TRIGGER T AFTER INSERT ON EVENTS BEGIN "
                           "DELETE FROM EVENTS; INSERT INTO LOG VALUES (1); END;");
         },
         true},
        {"huge stamps",
         [&](const std::string& p) {
             menutest::writeFile(p, bytes);
             Probe(p).exec("UPDATE EVENTS SET timestamp = " + std::to_string(big) + " - id");
         },
         false},
        {"oversized blobs",
         [&](const std::string& p) {
             menutest::writeFile(p, bytes);
             Probe(p).exec("UPDATE EVENTS SET data = zeroblob(2000000) WHERE event_type = 2 AND id % 2 = 0;"
                           "UPDATE EVENTS SET data = x'00' WHERE event_type = 2 AND id % 3 = 0;"
                           "UPDATE EVENTS SET data = zeroblob(2000000) WHERE event_type = 0;"
                           "UPDATE HARDWARE_INFO SET calib_attenuation = zeroblob(2000000),"
                           " silicon_id = hex(zeroblob(100000));");
         },
         true},
    };
    HistoryMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + c.name + ".db";
        c.make(path);
        const std::string kept = menutest::readFile(path);
        now += kSecond;
        menu->openCapture(path);
        run(1.0f / 60.0f);
        for (int i = 0; i < 3; ++i) {
            scene->processData();
            state->replayPosition = state->recordedEnd.load();
            scene->setNeedsDataReload();
            scene->processData();
            run(0.2f);
        }
        if (c.opens) {
            EXPECT_TRUE(alerts().empty());
            EXPECT_TRUE(state->replayMode.load());
            EXPECT_TRUE(link->isSuspended());
        } else {
            EXPECT_EQ(answerAlert(), title("CAPTURE_MENU_OPEN_FAILED_ALERT_TITLE"));
            EXPECT_FALSE(state->replayMode.load());
            EXPECT_FALSE(state->replayHistory->isOpen());
            EXPECT_FALSE(link->isSuspended());
        }
        EXPECT_EQ(menutest::readFile(path), kept) << "a replayed file is only read";
        // Back to live between files.
        press(menu->liveButton());
        EXPECT_FALSE(state->replayMode.load());
    }
    EXPECT_EQ(liveEventCount(), liveEvents) << "the live recording is untouched";
}

} // namespace
