// The launch sequence on a headless view: what stands after launching, the
// accessory I/O thread that starts one second after the scene, background
// and foreground, and the orderly stop of every thread.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "AccessoryCommunication.h"
#include "AccessoryCommunicationDelegate.h"
#include "AlertViewLayer.h"
#include "AnalyticsClient.h"
#include "cocos2d/UserDefault.h"
#include "AppDelegate.h"
#include "AppState.h"
#include "DataFolders.h"
#include "EventRecord.h"
#include "FailingWrites.h"
#include "FolderLocks.h"
#include "HistoryStore.h"
#include "Localization.h"
#include "MainScene.h"
#include "PrivateMounts.h"
#include "ScreenLog.h"
#include "SceneFixture.h"
#include "ValueFormat.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>

using namespace cocos2d;

namespace {

class LaunchTest : public scenetest::SceneFixture {
protected:
    // Once the scene has entered, its alert says that nothing is recorded,
    // `messageKey` naming the TEMP folder `temp` and the `reason`.
    void expectNothingRecordedAlert(const char* messageKey, const std::string& temp, const std::string& reason)
    {
        step(0.0f, 2);
        auto* scene = dynamic_cast<MainScene*>(director->getRunningScene());
        ASSERT_NE(scene, nullptr);
        AlertViewLayer* alert = scene->sceneAlert(MainScene::RecordingAlert);
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->getTitle(), localizedString("LIVE_DATABASE_FAILED_ALERT_TITLE"));
        EXPECT_EQ(alert->getMessage(),
                  formatString(localizedString(messageKey).c_str(), temp.c_str(), reason.c_str()));
    }
};

TEST_F(LaunchTest, LaunchBringsUpTheSystemAndTheExitStopsEveryThread)
{
    AppState* state = AppState::getInstance();
    {
        AppDelegate app;
        ASSERT_TRUE(app.applicationDidFinishLaunching());
        ASSERT_NE(state->liveHistory, nullptr);
        EXPECT_TRUE(state->liveHistory->isOpen());
        auto* log = dynamic_cast<ScreenLog*>(state->screenLog.load());
        ASSERT_NE(log, nullptr);
        EXPECT_EQ(log->log(32, "dropped by the start-up mask"), nullptr);
        EXPECT_NE(log->log(16, "kept"), nullptr);
        EXPECT_EQ(log->getParent(), nullptr) << "the log is not part of the scene";
        ASSERT_NE(app.accessoryDelegate(), nullptr);
        ASSERT_NE(app.accessoryLink(), nullptr);
        EXPECT_TRUE(app.isWorkerRunning());
        EXPECT_EQ(state->waterfallSpan.load(), 300000);

        // The I/O thread waits for the scene, then one second more.
        step(0.0f);
        ASSERT_NE(dynamic_cast<MainScene*>(director->getRunningScene()), nullptr);
        step(0.5f);
        EXPECT_FALSE(app.accessoryLink()->isRunning());
        step(0.25f, 2);
        step(0.0f);
        EXPECT_TRUE(app.accessoryLink()->isRunning());

        // Minimised with an accessory: saved, suspended, devices refused.
        state->accessoryConnected = true;
        app.applicationDidEnterBackground();
        EXPECT_TRUE(app.accessoryLink()->isSuspended());
        EXPECT_TRUE(state->inBackground.load());
        EXPECT_TRUE(director->isAnimationStopped());
        state->accessoryConnected = false;
        // Restored: the suspension goes whether or not anything was connected.
        app.applicationWillEnterForeground();
        EXPECT_FALSE(app.accessoryLink()->isSuspended());
        EXPECT_FALSE(state->inBackground.load());

        // The scene's exit stops the workers before the director lets it go.
        director->end();
        EXPECT_FALSE(app.isWorkerRunning());
        EXPECT_FALSE(app.accessoryLink()->isRunning());
        EXPECT_FALSE(app.accessoryDelegate()->worker().running());
    }
    // The application's end closes the live capture database last.
    EXPECT_FALSE(state->liveHistory->isOpen());
    EXPECT_EQ(state->screenLog.load(), nullptr);
}

// A stored usage queue with bytes after its records that decode (a damaged
// or edited settings file) keeps only those records once the program has
// launched, so the saves that follow no longer write the rest each time.
TEST_F(LaunchTest, LaunchDropsWhatTheStoredUsageQueueCannotDecode)
{
    std::vector<unsigned char> records(2 * 616, 0);
    for (std::size_t at : {std::size_t(0), std::size_t(616)}) {
        records[at] = 0x07;
        records[at + 2] = 0x02; // length 616, big-endian
        records[at + 3] = 0x68;
        records[at + 4] = static_cast<unsigned char>(at + 1);
    }
    std::vector<unsigned char> stored = records;
    stored.insert(stored.end(), 1 << 20, 0xFF);
    UserDefault* store = UserDefault::getInstance();
    store->setStringForKey(AnalyticsClient::kQueueKey, UserDefault::encodeBase64(stored.data(), stored.size()));
    store->flush();
    {
        AppDelegate app;
        ASSERT_TRUE(app.applicationDidFinishLaunching());
        director->end();
    }
    UserDefault::destroyInstance();
    const Data kept = UserDefault::getInstance()->getDataForKey(AnalyticsClient::kQueueKey);
    EXPECT_EQ(std::vector<unsigned char>(kept.getBytes(), kept.getBytes() + kept.getSize()), records);
}

// An accessory the link cannot open is reported by the delegate on the I/O
// thread; the application object carries that to the window's alert.
TEST_F(LaunchTest, AnAccessoryThatCannotBeOpenedIsShownInTheWindow)
{
    AppDelegate app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    step(0.0f);
    auto* scene = dynamic_cast<MainScene*>(director->getRunningScene());
    ASSERT_NE(scene, nullptr);
    testing::internal::CaptureStderr();
    std::thread io([&app] { app.accessoryDelegate()->didFailToConnect(app.accessoryLink(), nullptr, -3); });
    io.join();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("LIBUSB_ERROR_ACCESS"), std::string::npos) << err;
    step(0.0f);
    AlertViewLayer* alert = scene->sceneAlert(MainScene::DeviceOpenAlert);
    ASSERT_NE(alert, nullptr);
    EXPECT_NE(alert->getMessage().find("LIBUSB_ERROR_ACCESS"), std::string::npos);
    director->end();
}

// The disk fills up while the program records: the sweeps that arrive are
// not recorded, and the window and standard error say so once; when there
// is room again, recording goes on and both say that once too.
TEST_F(LaunchTest, AFullDiskStopsRecordingAndTheWindowSaysSoOnceAndAgainWhenItGoesOn)
{
    AppDelegate app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    step(0.0f);
    auto* scene = dynamic_cast<MainScene*>(director->getRunningScene());
    ASSERT_NE(scene, nullptr);
    HistoryStore* live = AppState::getInstance()->liveHistory;
    const std::string path = tempFolderPath() + "history.db";
    // Sweeps as the accessory's worker records them, each level the same,
    // which tells them from the demo's own sweeps recorded meanwhile.
    constexpr int kBins = 256;
    auto sweeps = [live](int count) {
        std::thread worker([live, count] {
            const std::vector<float> levels(kBins, -70.0f);
            for (int i = 0; i < count; ++i)
                live->recordSpectrum(levels.data(), static_cast<int>(levels.size()), 0);
        });
        worker.join();
        // The store's writer writes them on its own thread, and tells
        // there.
        live->awaitWrites();
    };
    auto occurrences = [](const std::string& text, const std::string& part) {
        int n = 0;
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    };

    // Standard error is caught before each change of the disk: a demo sweep
    // may be the first to meet it.
    testing::internal::CaptureStderr();
    std::optional<FailingWrites> fullDisk(ENOSPC);
    sweeps(3);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(occurrences(err, "trevalo: recording stopped: the disk that holds " + path + " is full"), 1) << err;
    step(0.0f);
    AlertViewLayer* stopped = scene->sceneAlert(MainScene::RecordingAlert);
    ASSERT_NE(stopped, nullptr);
    EXPECT_EQ(stopped->getTitle(), localizedString("RECORDING_STOPPED_ALERT_TITLE"));
    EXPECT_EQ(stopped->getMessage(),
              formatString(localizedString("RECORDING_DISK_FULL_ALERT_MSG").c_str(), path.c_str()));
    // Still full: nothing more is said.
    testing::internal::CaptureStderr();
    sweeps(3);
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "");
    step(0.0f);
    EXPECT_EQ(scene->sceneAlert(MainScene::RecordingAlert), stopped);

    // Room again: the next sweep is recorded.
    testing::internal::CaptureStderr();
    fullDisk.reset();
    sweeps(2);
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(occurrences(err, "trevalo: recording goes on into " + path), 1) << err;
    EXPECT_EQ(occurrences(err, "trevalo: "), 1) << err;
    step(0.0f);
    AlertViewLayer* resumed = scene->sceneAlert(MainScene::RecordingAlert);
    ASSERT_NE(resumed, nullptr);
    EXPECT_NE(resumed, stopped) << "the newer alert replaces the older";
    EXPECT_EQ(resumed->getTitle(), localizedString("RECORDING_RESUMED_ALERT_TITLE"));
    EXPECT_EQ(resumed->getMessage(),
              formatString(localizedString("RECORDING_RESUMED_ALERT_MSG").c_str(), path.c_str()));
    int recorded = 0;
    for (const EventRecord& event : live->readEvents(0, std::numeric_limits<int64_t>::max(), true))
        if (event.event_type == EventRecord::Spectrum && event.data.size() == kBins &&
            std::adjacent_find(event.data.begin(), event.data.end(), std::not_equal_to<>()) == event.data.end())
            ++recorded;
    EXPECT_EQ(recorded, 2) << "only the sweeps after the disk has room again are recorded";
    director->end();
}

// Where the live capture database cannot be created (a plain file where
// its folder should be, a link there, which is never followed, a full
// disk), nothing is recorded and the graphs stay empty: the window says so
// in an alert naming the folder and the system's reason, and so does
// standard error.
enum class InTheWay { File, Link, FullDisk };
class WithoutALiveDatabase : public LaunchTest, public ::testing::WithParamInterface<InTheWay> {};

TEST_P(WithoutALiveDatabase, TheWindowSaysWhy)
{
    const InTheWay inTheWay = GetParam();
    const std::string writable = FileUtils::getInstance()->getWritablePath();
    const std::string temp = writable + "Trevalo/TEMP/";
    const std::string elsewhere = writable + "elsewhere/";
    std::filesystem::remove_all(writable + "Trevalo");
    std::filesystem::create_directories(writable + "Trevalo");
    std::filesystem::create_directories(elsewhere);
    std::optional<FailingWrites> fullDisk;
    if (inTheWay == InTheWay::File)
        std::ofstream(writable + "Trevalo/TEMP") << "a file where the folder should be";
    else if (inTheWay == InTheWay::Link)
        std::filesystem::create_directory_symlink(elsewhere, writable + "Trevalo/TEMP");
    else
        fullDisk.emplace(ENOSPC);

    AppState* state = AppState::getInstance();
    AppDelegate app;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    // Made on its writer's thread: the window does not wait for it.
    EXPECT_FALSE(state->liveHistory->awaitCreation());
    const std::string err = testing::internal::GetCapturedStderr();
    fullDisk.reset();
    EXPECT_FALSE(state->liveHistory->isOpen());
    const std::string reason = std::strerror(inTheWay == InTheWay::FullDisk ? ENOSPC : ENOTDIR);
    EXPECT_NE(err.find("trevalo: cannot create the live capture database in " + temp + ": " + reason), std::string::npos)
        << err;
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere)) << "the live database was made through the link";

    // The scene enters, then shows it.
    expectNothingRecordedAlert("LIVE_DATABASE_FAILED_ALERT_MSG", temp, reason);
    director->end();
}

INSTANTIATE_TEST_SUITE_P(FileOrLinkInTheWayOrFullDisk, WithoutALiveDatabase,
                         ::testing::Values(InTheWay::File, InTheWay::Link, InTheWay::FullDisk),
                         [](const ::testing::TestParamInfo<InTheWay>& info) {
                             switch (info.param) {
                             case InTheWay::File:
                                 return std::string("FileInPlaceOfTheFolder");
                             case InTheWay::Link:
                                 return std::string("LinkInPlaceOfTheFolder");
                             default:
                                 return std::string("FullDisk");
                             }
                         });

// Where /proc/self/fd cannot be reached (hidden, as in a sandbox), the
// live database is made by the data folder's path only while that path
// leads to the folder the start locked: with that folder renamed after
// the lock and another made at its name, nothing is made in either, and
// standard error and the window say what is missing, not to make room.
TEST_F(LaunchTest, WithoutProcSelfFdAndTheDataFolderMovedTheWindowSaysWhatIsMissing)
{
    const std::string writable = FileUtils::getInstance()->getWritablePath();
    const std::string temp = writable + "Trevalo/TEMP/";
    const std::string moved = writable + "Trevalo moved/";
    struct HiddenDescriptors {
        std::string why = testsupport::hideOwnDescriptors();
        ~HiddenDescriptors() { testsupport::showOwnDescriptors(); }
    } hidden;
    ASSERT_EQ(hidden.why, "");
    ASSERT_EQ(FolderLocks::take().data.outcome, FolderLocks::Outcome::Held);
    std::filesystem::rename(writable + "Trevalo", moved);
    std::filesystem::create_directories(temp);

    AppState* state = AppState::getInstance();
    AppDelegate app;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    EXPECT_FALSE(state->liveHistory->awaitCreation());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(state->liveHistory->isOpen());
    const std::string reason =
        formatString(localizedString("LOCKED_TEMP_FOLDER_UNREACHABLE_REASON").c_str(), "/proc/self/fd");
    EXPECT_NE(err.find("trevalo: cannot create the live capture database in " + temp + ": " + reason +
                       "; nothing is recorded"),
              std::string::npos)
        << err;
    EXPECT_TRUE(std::filesystem::is_empty(temp)) << "the live database was made in another folder";
    EXPECT_FALSE(std::filesystem::exists(moved + "TEMP/history.db"));

    expectNothingRecordedAlert("LIVE_DATABASE_UNREACHABLE_ALERT_MSG", temp, reason);
    director->end();
}

} // namespace
