// The main scene's per-frame update on a fake wall clock: replay timeline,
// live-history trim, band correction, the scene's alerts, the access-point
// ageing, the layout rebuilds and the window-resize handling.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <thread>

#include "AccessoryCommunicationDelegate.h"
#include "AlertViewLayer.h"
#include "ChannelGuideLayer.h"
#include "SSIDLayer.h"
#include "SpectrumMeasureLayer.h"
#include "AppState.h"
#include "HeadlessView.h"
#include "HistoryStore.h"
#include "Localization.h"
#include "MainScene.h"
#include "ValueFormat.h"
#include "MenuController.h"
#include "RetryLock.h"
#include "DensitySprite.h"
#include "RssiLayer.h"
#include "ScalingPopoverLayer.h"
#include "ui/CocosGUI.h"
#include "support/SceneFixture.h"

using namespace cocos2d;

namespace {

// One hour in milliseconds, the unit of `now` and of every timestamp these tests write into
// AppState.
constexpr int64_t kHour = 3600 * 1000;
// One frame at 60 Hz, in seconds; step() takes a delta in seconds, so frame-time counters such as
// the replay clock advance by about 17 ms per call.
constexpr float kFrame = 1.0f / 60.0f;

// Each test starts from the base fixture's fake clock `now`; `state` is the AppState singleton
// that the scene reads and writes on every update.
class MainSceneUpdateTest : public scenetest::SceneFixture {
protected:
    void SetUp() override
    {
        // The base setup runs first, so the pointer below is only taken once the fixture has
        // prepared the singleton.
        SceneFixture::SetUp();
        state = AppState::getInstance();
    }

    // Advances the fake clock and steps one frame with that delta.
    void advance(int64_t ms)
    {
        // Wall clock and frame delta move together here: advance(59999) moves `now` by 59999 ms
        // and steps 59.999 s. Tests that need the two apart change `now` and call step()
        // themselves.
        now += ms;
        step(static_cast<float>(ms) / 1000.0f);
    }

    // Not owned; it points at the process-wide singleton.
    AppState* state = nullptr;
};

TEST_F(MainSceneUpdateTest, FirstFrameRebuildsAgainAndPowerViewClosesTheTables)
{
    // startMainScene() has already entered the scene and run one update, so the count starts at 2
    // rather than 1.
    MainScene* scene = startMainScene();
    EXPECT_EQ(scene->rebuildCount(), 2); // onEnter, then the first update
    EXPECT_FALSE(scene->isLayoutDirty());
    // A frame in which nothing changed must not rebuild, so the count stays at 2.
    step(kFrame);
    EXPECT_EQ(scene->rebuildCount(), 2);

    state->ssidTableOpen = true;
    state->utilizationPaused = true;
    state->channelUtilization.channelPercent[0] = 50.0f;
    // Switching to the power view is a layout change: it costs exactly one rebuild and also resets
    // the table state set just above.
    state->common_settings.display_mode = 0;
    step(kFrame);
    EXPECT_EQ(scene->rebuildCount(), 3);
    EXPECT_FALSE(state->ssidTableOpen.load());
    EXPECT_FALSE(state->utilizationPaused.load());
    // The utilization figures are zeroed along with the table, not only hidden.
    EXPECT_EQ(state->channelUtilization.channelPercent[0], 0.0f);
    // Switching back does not reopen it.
    state->common_settings.display_mode = 1;
    // The table flag was cleared, not remembered, so the spectrum view comes back without it.
    step(kFrame);
    EXPECT_FALSE(state->ssidTableOpen.load());
}

TEST_F(MainSceneUpdateTest, AccessPointLayersJoinTheSpectrumStackWhereTheyBelong)
{
    MainScene* scene = startMainScene();
    // Columns are the pane layout, the band, the scan switch, then whether the 2.4 GHz curves, the
    // 5 GHz curves and the measure panel are expected to exist.
    struct Case {
        int paneLayout, band;
        bool scanOn;
        bool curves2_4, curves5, panel;
    };
    // Traced: layout 0, band 0, scan on gives only the 2.4 GHz curves and the panel; layout 1
    // gives neither curves nor panel; band 3 gives the panel but no curves; scan off gives
    // nothing.
    const Case cases[] = {
        {0, 0, true, true, false, true},   {2, 1, true, false, true, true},
        {1, 0, true, false, false, false}, {0, 3, true, false, false, true},
        {2, 2, true, false, false, true},  {0, 0, false, false, false, false},
    };
    for (const Case& c : cases) {
        state->spectrum_settings.paneLayout = static_cast<uint8_t>(c.paneLayout);
        state->spectrum_settings.band = c.band;
        state->spectrum_settings.ssidScanOn = c.scanOn;
        // Every band is marked supported on each pass, so the band check never moves the band the
        // case has chosen.
        state->hardwareInfo.support_2p4GHz = state->hardwareInfo.support_5GHz = true;
        state->hardwareInfo.support_6E = state->hardwareInfo.supportSubGHz = true;
        state->hardwareInfo.support_900MHz = true;
        step(kFrame);
        const std::string what = std::to_string(c.paneLayout) + "/" + std::to_string(c.band);
        EXPECT_EQ(scene->ssidLayer2_4GHz() != nullptr, c.curves2_4) << what;
        EXPECT_EQ(scene->ssidLayer5GHz() != nullptr, c.curves5) << what;
        EXPECT_EQ(scene->spectrumMeasureLayer() != nullptr, c.panel) << what;
        ASSERT_NE(scene->channelGuideLayer(), nullptr) << what;
        // The guide lies over the whole graph area, above the other panes.
        EXPECT_FLOAT_EQ(scene->channelGuideLayer()->getContentSize().height, 640 - MenuController::getInstance()->menuBarHeight() - 2);
        // A higher child index is drawn later, so the guide must come after the measure panel in
        // the scene's children.
        EXPECT_EQ(scene->getChildren().getIndex(scene->channelGuideLayer()) >
                      scene->getChildren().getIndex(scene->spectrumMeasureLayer()),
                  true) << what;
        // Band 0 looks for the 2.4 GHz curves and any other band for the 5 GHz curves; when they
        // exist they sit below the panel.
        if (SSIDLayer* curves = c.band == 0 ? scene->ssidLayer2_4GHz() : scene->ssidLayer5GHz()) {
            EXPECT_LT(scene->getChildren().getIndex(curves),
                      scene->getChildren().getIndex(scene->spectrumMeasureLayer()));
        }
    }
    // In the power view both the guide and the panel are removed, not just hidden.
    state->common_settings.display_mode = 0;
    step(kFrame);
    EXPECT_EQ(scene->channelGuideLayer(), nullptr);
    EXPECT_EQ(scene->spectrumMeasureLayer(), nullptr);
}

TEST_F(MainSceneUpdateTest, LiveTimelineFollowsNowWithinTwentyFourHours)
{
    startMainScene();
    // After 25 hours the recorded window is capped at 24 hours behind now, while the live position
    // and both trim ends follow now.
    advance(25 * kHour);
    EXPECT_EQ(state->recordedEnd.load(), now);
    EXPECT_EQ(state->recordedStart.load(), now - 24 * kHour);
    EXPECT_EQ(state->replayPosition.load(), now);
    EXPECT_EQ(state->replayFrom.load(), now - 24 * kHour);
    EXPECT_EQ(state->replayTo.load(), now);
}

TEST_F(MainSceneUpdateTest, ReplayClockMovesByFrameTimeUnlessPaused)
{
    // An hour recorded before the scene starts gives the replay position room to move back.
    state->recordedStart = now - kHour;
    state->replayPosition = now - kHour;
    startMainScene();
    state->replayMode = true;
    state->atAtEnd = false;
    state->replayPosition = now - 30 * 60000;
    // Captured once replay mode is on; from then on recordedEnd no longer follows the wall clock,
    // which the check after the next frame shows.
    const int64_t end = state->recordedEnd.load();

    // Five seconds on the wall clock against a 0.5 s frame: the position gains 500 ms, so the
    // frame delta drives it.
    now += 5000; // the wall clock does not drive a replay
    step(0.5f);
    EXPECT_EQ(state->recordedEnd.load(), end);
    EXPECT_EQ(state->replayPosition.load(), end - 30 * 60000 + 500);

    // Paused, the position holds; being marked at the end while still paused changes nothing
    // either.
    state->replayPaused = 1;
    step(0.5f);
    EXPECT_EQ(state->replayPosition.load(), end - 30 * 60000 + 500);
    state->atAtEnd = true;
    step(0.5f);
    EXPECT_EQ(state->replayPosition.load(), end - 30 * 60000 + 500);
    // Unpaused with atAtEnd set, the position jumps to the recorded end instead of gaining another
    // 500 ms.
    state->replayPaused = 0;
    step(0.5f);
    EXPECT_EQ(state->replayPosition.load(), end);

    // A trim end before the trim start moves up to it.
    state->fromAtStart = false;
    state->toAtEnd = false;
    // With the trim end 4 s before the trim start, one frame raises replayTo to replayFrom, which
    // is end - 1000.
    state->replayFrom = end - 1000;
    state->replayTo = end - 5000;
    step(kFrame);
    EXPECT_EQ(state->replayTo.load(), end - 1000);
}

// Adds a real on-disk live history store, so trimming is checked against the events the store
// actually keeps.
class LiveHistoryTrimTest : public MainSceneUpdateTest {
protected:
    void SetUp() override
    {
        MainSceneUpdateTest::SetUp();
        // Creates the application's stores; the live one is reached through AppState afterwards.
        HistoryStore::createAppStores();
        live = state->liveHistory;
        // The store outlives the fixture: its clock is this one before it
        // records anything (creating it records the first settings).
        live->setClock([this] { return eventTime; });
        // The database goes under a temporary directory taken from the environment; the fixture's
        // setup fails if the store cannot be created.
        ASSERT_TRUE(live->create(std::string(std::getenv("TREVALO_TEST_TMP")) + "/trim.db"));
    }
    void TearDown() override
    {
        // The store is closed before the base teardown, since it outlives this fixture.
        live->close();
        MainSceneUpdateTest::TearDown();
    }
    // The injected clock returns `eventTime`, so each clear event is stamped with exactly the time
    // passed in.
    void recordAt(int64_t time)
    {
        eventTime = time;
        live->recordClearEvent();
    }
    // Only TracesCleared events are counted, so the settings the store records when it is created
    // do not change the totals.
    size_t eventCount()
    {
        size_t count = 0;
        for (const EventRecord& event : live->readEvents(0, std::numeric_limits<int64_t>::max(), false))
            count += event.event_type == EventRecord::TracesCleared ? 1 : 0;
        return count;
    }

    HistoryStore* live = nullptr;
    int64_t eventTime = 0;
};

TEST_F(LiveHistoryTrimTest, EventsOlderThanAMinuteBeforeTheWindowGoOnceAMinute)
{
    // Window start 100 s back; events older than a minute before it, that is older than now -
    // 160000, are trimmed.
    state->recordedStart = now - 100000;
    // Of these three events, the one at now - 160001 and the one exactly at now - 160000 go; now -
    // 159999 stays, leaving a count of 1.
    recordAt(now - 160001);
    recordAt(now - 160000);
    recordAt(now - 159999);
    MainScene* scene = startMainScene();
    // The trim already ran on the first frame and stamped the time it ran.
    EXPECT_EQ(scene->lastTrimTime(), now);
    EXPECT_EQ(eventCount(), 1u);

    recordAt(now - 170000);
    // Under a minute since the last trim, the old event survives (2); one more millisecond makes
    // 60000 and it goes (1).
    advance(59999);
    EXPECT_EQ(eventCount(), 2u);
    advance(1);
    EXPECT_EQ(eventCount(), 1u);

    // Replay leaves the live history alone.
    recordAt(now - 170000);
    // In replay mode a full minute passes without a trim, so both events remain.
    state->replayMode = true;
    advance(60000);
    EXPECT_EQ(eventCount(), 2u);
}

TEST_F(MainSceneUpdateTest, UnsupportedBandMovesToTheFirstSupportedAndAsksForSettings)
{
    AccessoryCommunicationDelegate delegate;
    // The worker is stopped so the test alone sees and clears the record's request flags.
    delegate.stopWorker();
    delegate.record().accepted = true;
    MainScene* scene = startMainScene();
    scene->setAccessoryDelegate(&delegate);

    struct Case {
        bool has2_4, has5, has6, hasSub1, has900, has433, has315;
        int band, subBand;
        int expectedBand, expectedSubBand;
    };
    // Traced: band 0 without 2.4 GHz moves to band 1; band 1 without 2.4 or 5 GHz moves to band 3;
    // band 3 with only 2.4 GHz moves to band 0. Only the band and sub-band numbers in the table
    // are checked.
    const Case cases[] = {
        {false, true, true, true, true, true, true, 0, 0, 1, 0},
        {false, false, true, true, true, true, true, 1, 0, 3, 0},
        {false, false, false, true, false, true, true, 0, 3, 2, 7},
        {false, false, false, true, false, false, true, 0, 3, 2, 6},
        {true, false, false, false, false, false, false, 3, 0, 0, 0},
        // Nothing supported: the band stays.
        {false, false, false, false, false, false, false, 1, 4, 1, 4},
    };
    for (const Case& c : cases) {
        HardwareInfo hardware;
        hardware.support_2p4GHz = c.has2_4;
        hardware.support_5GHz = c.has5;
        hardware.support_6E = c.has6;
        hardware.supportSubGHz = c.hasSub1;
        hardware.support_900MHz = c.has900;
        hardware.support_433MHz = c.has433;
        hardware.support_315MHz = c.has315;
        // Only the expected band has a display range, so the visible range checked below can only
        // have come from that band.
        hardware.displayRange[HardwareInfo::bandIndex(c.expectedBand)] = {-95.0f, -15.0f};
        state->hardwareInfo = hardware;
        state->spectrum_settings.band = c.band;
        state->spectrum_settings.subBand = static_cast<uint8_t>(c.subBand);
        state->spectrum_settings.paneLayout = 2;
        // -50 differs from the band's bottom, so a visible range that is not reset fails the
        // check.
        state->visibleRangeBottom = -50.0f;
        // Both flags are cleared on each pass, so every pass must raise them again; this includes
        // the nothing-supported case, where the band stays.
        delegate.record().requestPending = false;
        delegate.record().ssidScanMode = false;
        step(kFrame);
        EXPECT_EQ(state->spectrum_settings.band, c.expectedBand) << c.band;
        EXPECT_EQ(state->spectrum_settings.subBand, c.expectedSubBand) << c.band;
        EXPECT_EQ(state->visibleRangeBottom.load(), -95.0f) << c.band;
        EXPECT_EQ(state->visibleRangeTop.load(), -15.0f) << c.band;
        EXPECT_TRUE(delegate.record().requestPending.load());
        EXPECT_TRUE(delegate.record().resendSettings.load());
        EXPECT_TRUE(delegate.record().clearHistory.load());
        EXPECT_TRUE(delegate.record().ssidScanMode.load()) << "the split view scans";
    }

    // The waterfall view asks without the scan; the power view not at all.
    state->hardwareInfo.support_2p4GHz = true;
    state->spectrum_settings.band = 1;
    state->spectrum_settings.paneLayout = 1;
    delegate.record().ssidScanMode = false;
    step(kFrame);
    EXPECT_EQ(state->spectrum_settings.band, 0);
    EXPECT_FALSE(delegate.record().ssidScanMode.load());
    // Any stored display mode but 0 is the spectrum view, band check included.
    state->common_settings.display_mode = 2;
    state->spectrum_settings.band = 1;
    step(kFrame);
    EXPECT_EQ(state->spectrum_settings.band, 0);
    state->common_settings.display_mode = 0;
    state->spectrum_settings.band = 1;
    step(kFrame);
    EXPECT_EQ(state->spectrum_settings.band, 1);
    // The delegate is a local of this test, so the scene lets go of it before the test returns.
    scene->setAccessoryDelegate(nullptr);
}

TEST(MainSceneRules, BatteryLevelsAtTheirVoltages)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        bool connected;
        float volts;
        int level;
    };
    // Traced: disconnected or NaN gives 0; above 5.035 V gives 4; above 4.69 V gives 3; above 4.58
    // V gives 2; anything lower, 0 V included, gives 1. Each boundary value falls to the lower
    // level.
    const Case cases[] = {{false, 5.2f, 0}, {true, nan, 0},   {true, 5.036f, 4}, {true, 5.035f, 3},
                          {true, 4.691f, 3}, {true, 4.69f, 2}, {true, 4.581f, 2}, {true, 4.58f, 1},
                          {true, 0.0f, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(MainScene::batteryLevel(c.connected, c.volts), c.level) << c.volts;
}

TEST(MainSceneRules, AmplitudeGrid)
{
    // -100..-20 dBm on 404 points: 5 points a dB, a line every 50 points
    // starting 2 points above the bottom.
    Vec2 grid = MainScene::amplitudeGridOriginAndSpacing(404.0f, -100.0, -20.0);
    // 5 points a dB over the 80 dB range is 400 points, and 50 points between lines is one line
    // every 10 dB.
    EXPECT_FLOAT_EQ(grid.x, 2.0f);
    EXPECT_FLOAT_EQ(grid.y, 50.0f);
    // With -95 at the bottom the first line (-100) lies below the pane.
    grid = MainScene::amplitudeGridOriginAndSpacing(404.0f, -95.0, -15.0);
    // -100 lies 5 dB, or 25 points, below -95, so the origin is 2 - 25 = -23 while the spacing
    // stays 50.
    EXPECT_FLOAT_EQ(grid.x, -23.0f);
    EXPECT_FLOAT_EQ(grid.y, 50.0f);
    // An empty range draws no lines instead of dividing by zero.
    grid = MainScene::amplitudeGridOriginAndSpacing(404.0f, -50.0, -50.0);
    // Only the spacing is checked here; the origin is left unchecked for an empty range.
    EXPECT_FLOAT_EQ(grid.y, 0.0f);
}

class SceneAlertsTest : public MainSceneUpdateTest {
protected:
    std::string title(MainScene::SceneAlert which)
    {
        AlertViewLayer* alert = scene->sceneAlert(which);
        return alert ? alert->getTitle() : std::string("<none>");
    }
    MainScene* scene = nullptr;
};

TEST_F(SceneAlertsTest, BuyHardwareAlertAfterFiveMinutesOnce)
{
    scene = startMainScene();
    // 299999 ms after the start there is no alert; the next millisecond makes five minutes and
    // brings it.
    advance(299999);
    EXPECT_EQ(scene->sceneAlert(MainScene::BuyHardwareAlert), nullptr);
    advance(1);
    AlertViewLayer* alert = scene->sceneAlert(MainScene::BuyHardwareAlert);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->getParent(), scene);
    EXPECT_EQ(alert->getMessage(), localizedString("MAIN_SCENE_BUY_HDWR_ALERT_MSG_NO_WEBSITE"));

    // A connecting accessory withdraws it; it never comes back in this run.
    state->accessoryConnected = true;
    step(kFrame);
    EXPECT_EQ(scene->sceneAlert(MainScene::BuyHardwareAlert), nullptr);
    state->accessoryConnected = false;
    // After being withdrawn, it stays away even 400 s into a new spell without an accessory.
    advance(400000);
    EXPECT_EQ(scene->sceneAlert(MainScene::BuyHardwareAlert), nullptr);
}

// The accessory I/O thread reports an accessory it cannot open; the scene
// says so in an alert, with libusb's reason and, for an access error, where
// the udev rule is. One such alert at a time.
TEST_F(SceneAlertsTest, AnAccessoryThatCannotBeOpenedIsToldInAnAlert)
{
    scene = startMainScene();
    const std::string reason = "LIBUSB_ERROR_ACCESS (Access denied (insufficient permissions))";
    // The report comes from another thread and is joined before the check, so the scene can only
    // have queued it.
    std::thread io([&reason] { MainScene::reportDeviceOpenFailure(reason, true); });
    io.join();
    EXPECT_EQ(scene->sceneAlert(MainScene::DeviceOpenAlert), nullptr) << "shown on the main thread only";
    // The queued report turns into an alert during this main-thread update.
    step(kFrame);
    AlertViewLayer* alert = scene->sceneAlert(MainScene::DeviceOpenAlert);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->getParent(), scene);
    // A title equal to its key would mean the localized text was not found.
    EXPECT_NE(alert->getTitle(), "MAIN_SCENE_DEVICE_OPEN_ALERT_TITLE") << "the texts are found";
    EXPECT_EQ(alert->getTitle(), localizedString("MAIN_SCENE_DEVICE_OPEN_ALERT_TITLE"));
    std::string expected = localizedString("MAIN_SCENE_DEVICE_OPEN_ALERT_MSG");
    // The reason takes the place of the first "%s", and because the failure is an access error the
    // access hint is appended on a new line.
    expected.replace(expected.find("%s"), 2, reason);
    expected += "\n" + localizedString("MAIN_SCENE_DEVICE_ACCESS_ALERT_MSG");
    EXPECT_EQ(alert->getMessage(), expected);
    EXPECT_NE(alert->getMessage().find("README.md"), std::string::npos);

    // Another report while it is up makes no second alert.
    scene->showDeviceOpenFailure("LIBUSB_ERROR_BUSY (Resource busy)", false);
    EXPECT_EQ(scene->sceneAlert(MainScene::DeviceOpenAlert), alert);
    int alerts = 0;
    for (Node* child : scene->getChildren())
        alerts += dynamic_cast<AlertViewLayer*>(child) ? 1 : 0;
    EXPECT_EQ(alerts, 1);

    // Answered; a later failure other than access has no udev hint.
    alert->dismissWithButton(0);
    EXPECT_EQ(scene->sceneAlert(MainScene::DeviceOpenAlert), nullptr);
    scene->showDeviceOpenFailure("LIBUSB_ERROR_BUSY (Resource busy)", false);
    ASSERT_NE(scene->sceneAlert(MainScene::DeviceOpenAlert), nullptr);
    EXPECT_EQ(scene->sceneAlert(MainScene::DeviceOpenAlert)->getMessage().find("README.md"), std::string::npos);
}

// The accessory worker lets go of an accessory that cannot prove itself
// for want of the maker's values; the scene names the settings that hold
// them, in the window's language, once while the alert is up.
TEST_F(SceneAlertsTest, AnAccessoryWithoutTheMakersValuesIsToldInAnAlert)
{
    scene = startMainScene();
    // Reported from a worker thread and taken up on the next frame, like the open failure above.
    std::thread worker([] { MainScene::reportMakerValuesMissing(12); });
    worker.join();
    step(kFrame);
    AlertViewLayer* alert = scene->sceneAlert(MainScene::MakerValuesAlert);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->getTitle(), localizedString("MAIN_SCENE_MAKER_VALUES_ALERT_TITLE"));
    // The message names the accessory number and the two settings keys built from it.
    EXPECT_EQ(alert->getMessage(), formatString(localizedString("MAIN_SCENE_MAKER_VALUES_ALERT_MSG").c_str(), "12",
                                                "DeviceKey.12", "DeviceVerdict.12"));
    // A report for another accessory while the alert is up keeps the existing one.
    scene->showMakerValuesMissing(10);
    EXPECT_EQ(scene->sceneAlert(MainScene::MakerValuesAlert), alert) << "one at a time";
}

TEST_F(SceneAlertsTest, BatteryAlertCycle)
{
    // Marks 2.4 GHz as able to scan, so scanning on band 0 can raise battery alerts.
    state->hardwareInfo.supportSsid[1] = true; // 2.4 GHz scans
    state->spectrum_settings.band = 0;
    state->spectrum_settings.ssidScanOn = true;
    scene = startMainScene();

    // 0 V reports no battery: the alert is raised, armed and the scan offer noted.
    state->batteryVoltage = 0.0f;
    step(kFrame);
    EXPECT_EQ(title(MainScene::BatteryAlert), localizedString("BATTERY_NONE_ALERT_TITLE"));
    EXPECT_TRUE(state->batteryLowAlerted.load());
    EXPECT_TRUE(state->batteryScanOffer.load());

    // Between 4.0 and 4.58 V nothing changes; at 4.58 V the alert goes and
    // re-arms, without offering the scan back (scanning is still on).
    state->batteryVoltage = 4.3f;
    step(kFrame);
    ASSERT_NE(scene->sceneAlert(MainScene::BatteryAlert), nullptr);
    // At 4.58 V the alert goes and the armed flag clears, but no battery-detected alert follows
    // while scanning is still on.
    state->batteryVoltage = 4.58f;
    step(kFrame);
    EXPECT_EQ(scene->sceneAlert(MainScene::BatteryAlert), nullptr);
    EXPECT_FALSE(state->batteryLowAlerted.load());
    EXPECT_EQ(scene->sceneAlert(MainScene::BatteryDetectedAlert), nullptr);

    // Low again: its OK switches scanning off and empties the list.
    state->accessPoints.push_back(std::make_unique<AccessPoint>());
    state->batteryVoltage = 3.7f;
    step(kFrame);
    EXPECT_EQ(title(MainScene::BatteryAlert), localizedString("BATTERY_LOW_ALERT_TITLE"));
    // Button 0 is OK: scanning goes off and the access-point list is cleared.
    scene->sceneAlert(MainScene::BatteryAlert)->dismissWithButton(0);
    EXPECT_EQ(scene->sceneAlert(MainScene::BatteryAlert), nullptr);
    EXPECT_FALSE(state->spectrum_settings.ssidScanOn);
    EXPECT_TRUE(state->accessPoints.empty());

    // A good battery offers scanning back, once; YES switches it on.
    state->batteryVoltage = 4.581f;
    step(kFrame);
    EXPECT_EQ(title(MainScene::BatteryDetectedAlert), localizedString("BATTERY_DETECTED_ALERT_TITLE"));
    EXPECT_FALSE(state->batteryScanOffer.load());
    scene->sceneAlert(MainScene::BatteryDetectedAlert)->dismissWithButton(0);
    EXPECT_TRUE(state->spectrum_settings.ssidScanOn);
    // After YES the next frame leaves no offer alert up.
    step(kFrame);
    EXPECT_EQ(scene->sceneAlert(MainScene::BatteryDetectedAlert), nullptr);
}

TEST_F(SceneAlertsTest, SixGigahertzNeverRaisesBatteryAlerts)
{
    state->hardwareInfo.supportSsid[0] = state->hardwareInfo.supportSsid[1] = state->hardwareInfo.supportSsid[2] =
        true;
    // Band 3 with scanning on and a low 3.5 V still raises no alert and does not arm the flag.
    state->hardwareInfo.support_6E = true;
    state->spectrum_settings.band = 3;
    state->spectrum_settings.ssidScanOn = true;
    state->batteryVoltage = 3.5f;
    scene = startMainScene();
    step(kFrame);
    EXPECT_EQ(scene->sceneAlert(MainScene::BatteryAlert), nullptr);
    EXPECT_FALSE(state->batteryLowAlerted.load());
}

TEST_F(SceneAlertsTest, ReportConfirmationWaitsForAGradedNetwork)
{
    scene = startMainScene();
    auto record = std::make_unique<AccessPoint>();
    record->bssid[5] = 7;
    record->lastSeen = now;
    // Kept as a raw pointer so the record can be marked graded after the list has taken ownership.
    AccessPoint* network = record.get();
    state->accessPoints.push_back(std::move(record));
    state->reportAccessPoint.bssid[5] = 7;
    state->reportRequested = true;
    // The network is not graded yet, so the request stays pending and no alert is shown.
    step(kFrame);
    EXPECT_TRUE(state->reportRequested.load());
    EXPECT_EQ(scene->sceneAlert(MainScene::ReportConfirmAlert), nullptr);
    network->graded = true;
    // Graded, but in the power view the request still waits; only the spectrum view shows the
    // confirmation.
    state->common_settings.display_mode = 0; // pending in the power view
    step(kFrame);
    EXPECT_TRUE(state->reportRequested.load());
    state->common_settings.display_mode = 1;
    step(kFrame);
    EXPECT_FALSE(state->reportRequested.load());
    EXPECT_EQ(title(MainScene::ReportConfirmAlert), localizedString("MAIN_SCENE_SITE_EVAL_CONFIRM_ALERT_TITLE"));

    // A new connection forgets the chosen network.
    state->reportAccessPoint.ssidLength = 4;
    // A connection change clears the chosen network's bssid and ssid length and then resets its
    // own flag.
    state->connectionChanged = true;
    step(kFrame);
    EXPECT_EQ(state->reportAccessPoint.bssid[5], 0);
    EXPECT_EQ(state->reportAccessPoint.ssidLength, 0);
    EXPECT_FALSE(state->connectionChanged.load());
}

TEST_F(MainSceneUpdateTest, AccessPointsAgeEveryTenSecondsWhileATableIsOpen)
{
    startMainScene();
    // Records 179 s and 181 s old; the cut-off lies between the two.
    for (int64_t age : {179000, 181000}) {
        auto record = std::make_unique<AccessPoint>();
        record->lastSeen = now - age;
        state->accessPoints.push_back(std::move(record));
    }
    // With no table open, 11 s pass and no record is aged out.
    advance(11000);
    EXPECT_EQ(state->accessPoints.size(), 2u) << "no table open";

    state->ssidTableOpen = true;
    state->utilizationPaused = true;
    // Moving the clock back keeps the ages at 179 s and 181 s for the pass below.
    now -= 11000; // keep both records' ages as they were
    step(kFrame);
    EXPECT_EQ(state->accessPoints.size(), 2u) << "paused";
    state->utilizationPaused = false;
    state->accessPointsChanged = false;
    // Unpaused with the table open, one frame drops the 181 s record and keeps the 179 s one.
    step(kFrame);
    ASSERT_EQ(state->accessPoints.size(), 1u);
    EXPECT_EQ(state->accessPoints[0]->lastSeen, now - 179000);

    // The next pass waits ten seconds of frame time.
    state->accessPoints[0]->lastSeen = now - 200000;
    // The next pass counts frame time, not `now`: 9.9 s is too early, and another 0.2 s makes 10.1
    // s.
    step(9.9f);
    EXPECT_EQ(state->accessPoints.size(), 1u);
    step(0.2f);
    EXPECT_TRUE(state->accessPoints.empty());
}

TEST_F(MainSceneUpdateTest, BadgesShowDemoAndReplay)
{
    MainScene* scene = startMainScene();
    ASSERT_NE(scene->demoBadge(), nullptr);
    // The demo badge shows at opacity 65 with no accessory and no replay; the replay badge starts
    // hidden.
    EXPECT_EQ(scene->demoBadge()->getOpacity(), 65);
    EXPECT_EQ(scene->replayBadge()->getOpacity(), 0);
    EXPECT_EQ(scene->demoBadge()->getPosition(), Vec2(480.0f, 357.5f));
    state->replayMode = true;
    step(kFrame);
    EXPECT_EQ(scene->demoBadge()->getOpacity(), 0);
    EXPECT_EQ(scene->replayBadge()->getOpacity(), 65);
    state->replayMode = false;
    // A connected accessory hides the demo badge even when not replaying.
    state->accessoryConnected = true;
    step(kFrame);
    EXPECT_EQ(scene->demoBadge()->getOpacity(), 0);
}

// A pane rebuild makes new spectrum layers, whose density images start empty:
// they are drawn from the grid there is, with no new sweep (a paused replay
// brings none).
TEST_F(MainSceneUpdateTest, RebuiltPanesShowTheDensityImageWithoutANewSweep)
{
    state->spectrum_settings.band = 0;
    state->spectrum_settings.paneLayout = 0;
    // The first trace slot is set to the density image, so an RssiLayer carries a density sprite.
    state->spectrum_settings.traceKinds[0] = 6; // density image
    // Returns the first RssiLayer among the scene's children, or null if there is none.
    auto densityLayer = [](MainScene* scene) -> RssiLayer* {
        for (Node* child : scene->getChildren())
            if (auto* layer = dynamic_cast<RssiLayer*>(child))
                return layer;
        return nullptr;
    };
    MainScene* scene = startMainScene();
    {
        // The grid is filled under the sweep lock: 256 by 256 with a single count at row 100, bin
        // 5, and flagged for rebuilding.
        RetryLock lock(state->sweepMutex);
        DensityGrid& grid = state->sweepStore(HardwareInfo::Band2_4GHz).density;
        grid.rows = 256;
        grid.bins = 256;
        grid.counter = 1;
        grid.counts.assign(256 * 256, 0);
        grid.counts[100 * 256 + 5] = 1;
        grid.rebuild = true;
    }
    step(kFrame);
    ASSERT_NE(densityLayer(scene), nullptr);
    // A texture with a width above zero shows the first layer drew the grid.
    ASSERT_GT(densityLayer(scene)->getDensitySprite()->getTexture()->getMaxS(), 0.0f);

    const int rebuilds = scene->rebuildCount();
    state->spectrum_settings.paneLayout = 2; // the split view
    // Two frames: the first sees the new layout and the second rebuilds, making exactly one
    // rebuild.
    step(kFrame, 2);
    ASSERT_EQ(scene->rebuildCount(), rebuilds + 1);
    RssiLayer* rebuilt = densityLayer(scene);
    ASSERT_NE(rebuilt, nullptr);
    // The new layer uploads once from the stored grid, with no sweep added after the rebuild.
    EXPECT_EQ(rebuilt->getDensityUploadCount(), 1u);
    EXPECT_GT(rebuilt->getDensitySprite()->getTexture()->getMaxS(), 0.0f) << "an image, not an empty one";
}

TEST_F(SceneAlertsTest, ResizeDismissesAlertsAndRebuildsTheLayout)
{
    state->hardwareInfo.supportSsid[1] = true;
    state->spectrum_settings.ssidScanOn = true;
    // 3.0 V with 2.4 GHz scanning raises the battery alert as the scene starts.
    state->batteryVoltage = 3.0f;
    scene = startMainScene();
    AlertViewLayer* alert = scene->sceneAlert(MainScene::BatteryAlert);
    ASSERT_NE(alert, nullptr);
    const int rebuilds = scene->rebuildCount();
    // Both flags are cleared first, so seeing them set after the resize shows the resize set them.
    state->sweepStore(2).density.rebuild = false;
    state->sweepStore(2).traces.tracesUpdated = false;

    ScalingPopoverLayer* popover = scene->scalingPopover();
    ASSERT_NE(popover, nullptr) << "built when the scene entered";
    EXPECT_EQ(popover->getParent(), scene);
    EXPECT_EQ(popover->getLocalZOrder(), MainScene::kScalingPopoverZOrder);
    EXPECT_FALSE(popover->isShowing());
    GLView* view = director->getOpenGLView();
    // The window becomes 1200 by 800 with a matching design size.
    view->setFrameSize(1200, 800);
    view->setDesignResolutionSize(1200, 800, ResolutionPolicy::NO_BORDER);
    state->batteryVoltage = 4.2f; // keeps the low alert from coming back at once
    step(kFrame);
    EXPECT_EQ(scene->getContentSize(), Size(1200, 800));
    // The resize dismisses alerts with -1, which is not OK, so scanning stays on.
    EXPECT_EQ(scene->sceneAlert(MainScene::BatteryAlert), nullptr) << "dismissed with -1";
    EXPECT_TRUE(state->spectrum_settings.ssidScanOn) << "-1 is not OK";
    // The frame's visit saw the new size; the next update rebuilds.
    EXPECT_TRUE(scene->isLayoutDirty());
    EXPECT_TRUE(state->sweepStore(2).density.rebuild);
    EXPECT_TRUE(state->sweepStore(2).traces.tracesUpdated);
    // The badges sit at the centre of the whole visible area.
    EXPECT_EQ(scene->demoBadge()->getPosition(), Vec2(600.0f, 400.0f));
    // So does the popover's centre.
    EXPECT_EQ(popover->getBoundingBox().getMidX(), 600.0f);
    EXPECT_EQ(popover->getBoundingBox().getMidY(), 400.0f);
    step(kFrame);
    EXPECT_EQ(scene->rebuildCount(), rebuilds + 1);
    // Half a second lets the dismissed alert fade out and leave the children.
    step(0.5f);
    for (Node* child : scene->getChildren())
        EXPECT_EQ(dynamic_cast<AlertViewLayer*>(child), nullptr) << "faded out and removed";
}

} // namespace

namespace {

TEST_F(LiveHistoryTrimTest, ReloadRequestReachesTheRunningMainSceneOnly)
{
    // With no main scene running, the request has no effect and there is nothing to check.
    MainScene::setRunningSceneNeedsDataReload(); // no scene yet: nothing to do
    MainScene* scene = startMainScene();
    // processData() clears the flag, so the assert shows a clean start.
    scene->processData();
    ASSERT_FALSE(scene->needsDataReload());
    // The static call reaches the scene that is now running and sets its flag.
    MainScene::setRunningSceneNeedsDataReload();
    EXPECT_TRUE(scene->needsDataReload());
}

} // namespace

namespace {

TEST_F(LiveHistoryTrimTest, DemoSessionStartAsksTheSceneToReadItsWindowAgain)
{
    MainScene* scene = startMainScene();
    scene->processData();
    ASSERT_FALSE(scene->needsDataReload());

    // The delegate is bound to the same reload callback that the application gives it.
    AccessoryCommunicationDelegate delegate(MainScene::setRunningSceneNeedsDataReload); // as the application binds it
    delegate.stopWorker();
    int64_t clock = now;
    // The worker's clock is the local counter, moved 100 ms per pass.
    delegate.setClock([&clock] { return clock; });
    // Discovery, settings, acknowledgement: the new session starts a new
    // history that the scene must read from its start.
    for (int pass = 0; pass < 50 && !scene->needsDataReload(); ++pass) {
        delegate.runWorkerPass();
        clock += 100;
    }
    EXPECT_TRUE(scene->needsDataReload());
}

} // namespace
