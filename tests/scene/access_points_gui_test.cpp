// The access-point views of the running main scene in a real window, driven
// by mouse events as a user would: choosing a network on its curve, the
// picker of overlapping curves, the channel guide with its zoom requests,
// the two tables and the connection popover.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "AccessoryCommunicationDelegate.h"
#include "AlertViewLayer.h"
#include "AppState.h"
#include "ChannelGuideLayer.h"
#include "ChannelGuidePlans.h"
#include "ChannelGuidePopoverLayer.h"
#include "ConnectionPopoverLayer.h"
#include "Localization.h"
#include "MainScene.h"
#include "MenuController.h"
#include "PickerViewMenu.h"
#include "RowPickerMenu.h"
#include "SSIDLayer.h"
#include "SSIDTableLayer.h"
#include "SSIDTableViewCell.h"
#include "SSIDUtilizationTableLayer.h"
#include "ValueFormat.h"
#include "WindowFixture.h"
#include "support/SceneFixture.h"
#include "ui/CocosGUI.h"

using namespace cocos2d;

namespace {

// A fixed time given to both the scene's clock and each network's lastSeen, so the networks have
// no age and frames do not drop them.
constexpr int64_t kNow = 1'700'000'000'000;
// One frame at 60 frames a second.
constexpr float kFrame = 1.0f / 60.0f;

class AccessPointsDrawingTest : public fwtest::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        // Resources are looked up in these folders, in this order.
        FileUtils::getInstance()->setSearchPaths({"res/desktop/sd", "res", ""});
        scenetest::resetAppState(kNow);
        state = AppState::getInstance();
        state->hardwareInfo.support_2p4GHz = state->hardwareInfo.support_5GHz = true;
        state->spectrum_settings.paneLayout = 0;
        // A visible range from -100 to 0 dBm, so every level used here (-40 to -85) lies on the
        // screen.
        state->visibleRangeBottom = -100.0f;
        state->visibleRangeTop = 0.0f;
        // The accessory delegate is real; its worker is stopped, so its
        // record keeps every request.
        delegate = std::make_unique<AccessoryCommunicationDelegate>();
        delegate->stopWorker();
        delegate->record().accepted = true;
    }
    void TearDown() override
    {
        // The delegate is owned by the fixture and destroyed with it, so the scene is detached
        // from it first.
        if (scene)
            scene->setAccessoryDelegate(nullptr);
        // Flags, the list and the chosen network live in the shared AppState, so they are reset
        // for the next test.
        state->connecting = false;
        state->accessoryConnected = false;
        {
            std::lock_guard<std::mutex> lock(state->accessPointMutex);
            state->accessPoints.clear();
            state->reportAccessPoint = ReportAccessPoint();
        }
        WindowFixture::TearDown();
    }

    // The scene gets the fixed clock, the recording delegate and a picker opened at its centre.
    // Three frames lay out and draw it before a test touches it.
    void start()
    {
        scene = MainScene::create();
        scene->setClock([] { return kNow; });
        scene->setAccessoryDelegate(delegate.get());
        scene->setRowPicker(&RowPickerMenu::openCentredAt);
        director->runWithScene(scene);
        frames(3);
    }
    void frames(int n, float dt = kFrame)
    {
        for (int i = 0; i < n; ++i)
            renderFrame(dt);
    }
    // The window counts y from its top, while world space counts from its bottom. In a frame 640
    // high, world y 100 is sent as 540.
    void mouse(GLView::MouseEventType type, const Vec2& at)
    {
        view->handleMouseEvent(type, at.x, view->getFrameSize().height - at.y);
    }
    // A press and release at one point, then a frame, so the scene reacts to the touch before the
    // test checks anything.
    void click(const Vec2& at)
    {
        mouse(GLView::MouseEventType::PRESS, at);
        mouse(GLView::MouseEventType::RELEASE, at);
        frames(1);
    }
    // A bounding box is in its parent's space, so its centre is converted through the parent to
    // world space.
    Vec2 centreOf(Node* node) const
    {
        const Rect box = node->getBoundingBox();
        return node->getParent()->convertToWorldSpace(Vec2(box.getMidX(), box.getMidY()));
    }

    // levelFrom, levelShown and levelTo all equal the level and fadeIn is 1, so the curve is drawn
    // at full size without animating. The returned reference points into the list's heap object
    // and stays valid while the list holds it.
    AccessPoint& add(const std::string& ssid, int band, int channel, uint8_t modes, int width, float level,
                     uint8_t id)
    {
        auto ap = std::make_unique<AccessPoint>();
        ap->band = band;
        ap->primaryChannel = static_cast<uint16_t>(channel);
        ap->phyModes = modes;
        ap->width = width;
        ap->ssidLength = static_cast<uint8_t>(ssid.size());
        std::memcpy(ap->ssid, ssid.data(), ssid.size());
        ap->bssid[0] = 0x02;
        ap->bssid[5] = id;
        ap->rssi = ap->levelFrom = ap->levelShown = ap->levelTo = level;
        ap->fadeIn = 1;
        ap->security = AccessPoint::SecurityWpa2;
        ap->seenCount = id;
        ap->lastSeen = kNow;
        AccessPoint& ref = *ap;
        std::lock_guard<std::mutex> lock(state->accessPointMutex);
        state->accessPoints.push_back(std::move(ap));
        return ref;
    }
    // The settings requests taken since the last call: the pending flag
    // would show two in one frame as one.
    int takeRequests()
    {
        delegate->record().requestPending = false;
        return delegate->record().settingsRequests.exchange(0);
    }
    // The first AlertViewLayer among the scene's children, or null if no alert is open.
    AlertViewLayer* openAlert() const
    {
        for (Node* child : scene->getChildren())
            if (auto* alert = dynamic_cast<AlertViewLayer*>(child))
                return alert;
        return nullptr;
    }

    AppState* state = nullptr;
    std::unique_ptr<AccessoryCommunicationDelegate> delegate;
    MainScene* scene = nullptr;
};

} // namespace

TEST_F(AccessPointsDrawingTest, ATapOnACurveAndOkChooseTheNetwork)
{
    add("Office", 0, 6, AccessPoint::PhyN, 20, -40, 1);
    add("Lab", 0, 1, AccessPoint::PhyB, 20, -60, 2);
    start();
    SSIDLayer* curves = scene->ssidLayer2_4GHz();
    ASSERT_NE(curves, nullptr);
    ASSERT_EQ(curves->curves().size(), 2u);
    frame.saveIfRequested("access-point-curves-2_4GHz");

    // Low on Office's trapezoid, away from its label and from Lab.
    const SSIDLayer::SSIDCurve& office = curves->curves()[0];
    // The curve's centre x at a quarter of its height lies inside Office's trapezoid, below its
    // label.
    click(curves->convertToWorldSpace(Vec2(office.x, office.height / 4)));
    frames(40);
    AlertViewLayer* alert = openAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->getMessage(),
              formatString(localizedString("SSID_LAYER_SELECT_AP_CONFIRM_ALERT_MSG").c_str(), "Office"));
    // Button 0 confirms, and Office (id 1) becomes the chosen network.
    alert->dismissWithButton(0);
    frames(40);
    EXPECT_EQ(state->reportAccessPoint.bssid[5], 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(state->reportAccessPoint.ssid), state->reportAccessPoint.ssidLength),
              "Office");
    frames(2);
    frame.saveIfRequested("access-point-panel");
}

// While the data step holds the access-point list (merging a long scan),
// the frames go on with what they last showed: the curves, the chosen
// network's panel, the table's refresh and its ageing wait for the list,
// the window does not. A watchdog lets the list go if a frame waits for
// it, and the test fails.
TEST_F(AccessPointsDrawingTest, FramesGoOnWhileTheDataStepHoldsTheList)
{
    // The chosen network is Office, so its panel is among what the frames draw while the list is
    // held.
    AccessPoint& office = add("Office", 0, 6, AccessPoint::PhyN, 20, -40, 1);
    add("Lab", 0, 1, AccessPoint::PhyB, 20, -60, 2);
    std::memcpy(state->reportAccessPoint.bssid, office.bssid, sizeof office.bssid);
    start();
    scene->openSSIDTable();
    frames(3);
    SSIDLayer* curves = scene->ssidLayer2_4GHz();
    SSIDTableLayer* table = scene->ssidTable();
    ASSERT_NE(curves, nullptr);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(curves->curves().size(), 2u);

    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    bool framesDone = false;
    bool watchdogLetGo = false;
    // Takes the list first, then says so through the condition variable, so the main thread's
    // frames all run while the list is held.
    std::thread dataStep([&] {
        std::lock_guard<std::mutex> list(state->accessPointMutex);
        std::unique_lock<std::mutex> lock(mutex);
        held = true;
        changed.notify_all();
        // wait_for returns false only when 10 seconds pass with framesDone still false, meaning a
        // frame blocked on the list; the flag records it. The list is let go when the lambda
        // returns.
        if (!changed.wait_for(lock, std::chrono::seconds(10), [&] { return framesDone; }))
            watchdogLetGo = true;
        // What the step merged shows once the list is free again.
        auto cafe = std::make_unique<AccessPoint>();
        cafe->primaryChannel = 11;
        cafe->width = 20;
        cafe->bssid[5] = 3;
        cafe->ssidLength = 4;
        std::memcpy(cafe->ssid, "Cafe", 4);
        cafe->rssi = cafe->levelShown = cafe->levelTo = -85.0f;
        cafe->lastSeen = kNow;
        state->accessPoints.push_back(std::move(cafe));
        state->accessPointsChanged = true;
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Frames start only once the data step holds the list.
        changed.wait(lock, [&] { return held; });
    }
    // A change is pending, so the frames try to rebuild while the list is held.
    state->accessPointsChanged = true;
    frames(3);
    // Two frames of half the ageing period plus 0.5 each: with period P they add up to P + 1, so
    // an ageing falls due while the list is held.
    frames(2, MainScene::kTableAgeingPeriod / 2 + 0.5f); // a table ageing is due
    {
        // framesDone is set under the mutex so the waiting thread cannot miss the notification.
        std::lock_guard<std::mutex> lock(mutex);
        framesDone = true;
    }
    changed.notify_all();
    dataStep.join();
    EXPECT_FALSE(watchdogLetGo) << "a frame waited for the access-point list";

    // Two frames with the list free show the merged network as a third curve and a table row, and
    // clear the change flag.
    frames(2);
    EXPECT_EQ(curves->curves().size(), 3u);
    const auto& rows = table->rows();
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const auto& row) { return row.ssid == "Cafe"; }));
    EXPECT_FALSE(state->accessPointsChanged.load());
}

TEST_F(AccessPointsDrawingTest, OverlappingCurvesOpenThePickerOfCandidates)
{
    // Curves on channels 5 and 6 whose trapezoids overlap between their centres.
    add("First", 0, 5, AccessPoint::PhyN, 20, -40, 1);
    add("Second", 0, 6, AccessPoint::PhyN, 20, -45, 2);
    start();
    SSIDLayer* curves = scene->ssidLayer2_4GHz();
    ASSERT_NE(curves, nullptr);
    const float between = (curves->curves()[0].x + curves->curves()[1].x) / 2;
    // Midway between the two centres, 5 high, lies inside both trapezoids, so both are candidates.
    click(curves->convertToWorldSpace(Vec2(between, 5)));
    frames(40);
    ASSERT_EQ(curves->candidates().size(), 2u);
    auto* picker = dynamic_cast<RowPickerMenu*>(MenuController::getInstance()->topMenu());
    ASSERT_NE(picker, nullptr);
    // The picker lists a section title, then the candidates in list order.
    EXPECT_EQ(picker->rows(),
              (std::vector<std::string>{localizedString("SSID_LAYER_SELECT_AP_SECTION"), "First", "Second"}));
    frame.saveIfRequested("access-point-picker");
    // Row 2 is "Second"; after the menus are dismissed it is the chosen network (id 2), with no
    // confirmation alert.
    picker->selectRows({2});
    frames(40);
    MenuController::getInstance()->dismissMenus(false);
    frames(5);
    EXPECT_EQ(state->reportAccessPoint.bssid[5], 2);
}

TEST_F(AccessPointsDrawingTest, TheGuideSendsOneZoomRequestPerChange)
{
    // Connected and able to zoom, so the guide's changes are sent as settings requests.
    state->accessoryConnected = true;
    state->hardwareInfo.support_rssi_zoom = true;
    state->spectrum_settings.guide2_4GHz = ChannelGuidePlans::Plan2_4GHz20;
    state->spectrum_settings.guideVisible = false;
    start();
    ChannelGuideLayer* guide = scene->channelGuideLayer();
    ASSERT_NE(guide, nullptr);
    // Drops the requests sent while starting, so the counts below cover only the guide.
    takeRequests();

    // The icon opens the guide: buttons, no request.
    click(guide->convertToWorldSpace(Vec2(10, guide->getContentSize().height - 10)));
    frames(2);
    ASSERT_TRUE(state->spectrum_settings.guideVisible);
    ASSERT_FALSE(guide->buttons().empty());
    EXPECT_EQ(takeRequests(), 0);

    // A button opens the popover and zooms: one request.
    ui::Button* six = nullptr;
    // The button for channel 6 is found by its tag.
    for (ui::Button* b : guide->buttons())
        if (b->getTag() == 6)
            six = b;
    ASSERT_NE(six, nullptr);
    click(centreOf(six));
    frames(2);
    ASSERT_NE(guide->popover(), nullptr);
    EXPECT_TRUE(state->channelGuideSelected.load());
    EXPECT_EQ(takeRequests(), 1);
    frame.saveIfRequested("channel-guide-popover");

    // A slide moves the popover at every frame but asks nothing until the lift.
    const float width = guide->getContentSize().width;
    const float y = 40;
    // The code places channel c at x = width × (5c + 7) / 101, so the press at 37 is on channel 6
    // and the moves at 42, 47 and 52 are on channels 7, 8 and 9.
    mouse(GLView::MouseEventType::PRESS, guide->convertToWorldSpace(Vec2(width * 37 / 101, y)));
    for (int channel = 7; channel <= 9; ++channel) {
        mouse(GLView::MouseEventType::MOVE, guide->convertToWorldSpace(Vec2(width * (5 * channel + 7) / 101, y)));
        frames(2);
        EXPECT_EQ(guide->selectedChannel(), channel);
        EXPECT_EQ(takeRequests(), 0) << channel;
    }
    // Lifting on channel 9 sends the one request for the whole slide.
    mouse(GLView::MouseEventType::RELEASE, guide->convertToWorldSpace(Vec2(width * 52 / 101, y)));
    frames(2);
    EXPECT_EQ(takeRequests(), 1);
    // The chosen channels are those the 20 MHz 2.4 GHz plan covers around channel 9.
    EXPECT_EQ(state->selectedGuideChannels, channelGuideCoveredChannels(ChannelGuidePlans::Plan2_4GHz20, 9));
    frames(2);
    // Further frames send nothing: the request is sent once per change, not on every frame.
    EXPECT_EQ(takeRequests(), 0);

    // Closing: one more, with the zoom off.
    click(centreOf(guide->popover()->closeButton()));
    frames(2);
    EXPECT_EQ(guide->popover(), nullptr);
    EXPECT_FALSE(state->channelGuideSelected.load());
    EXPECT_TRUE(state->selectedGuideChannels.empty());
    EXPECT_EQ(takeRequests(), 1);
    frames(2);
    EXPECT_EQ(takeRequests(), 0);
}

TEST_F(AccessPointsDrawingTest, AccessPointTableSortsClearsAndCloses)
{
    // Office (-45) and Cafe (-85) are on 2.4 GHz, Five on 5 GHz. With band 0 the 2.4 GHz section
    // comes first.
    add("Office", 0, 6, AccessPoint::PhyG | AccessPoint::PhyN, 40, -45, 1);
    add("Five", 1, 36, AccessPoint::PhyA | AccessPoint::PhyAC, 80, -70, 2);
    add("Cafe", 0, 11, AccessPoint::PhyB, 20, -85, 3);
    state->ssidScanCount = 7;
    start();
    scene->openSSIDTable();
    frames(3);
    SSIDTableLayer* table = scene->ssidTable();
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(state->ssidTableOpen.load());
    ASSERT_EQ(table->rows().size(), 5u); // title, 2 networks, title, 1 network
    EXPECT_EQ(table->rows()[1].ssid, "Office") << "sorted by level, strongest first";
    // Three networks counted out of seven scans.
    EXPECT_EQ(table->infoLabel()->getString(),
              formatString(localizedString("SSID_TABLE_INFO_LABEL").c_str(), 3, 7));
    frame.saveIfRequested("access-point-table");

    // The RSSI header (column 3): the second click sorts ascending.
    ui::Button* rssi = table->headerButtons()[3];
    EXPECT_EQ(rssi->getTitleText(), localizedString("SSID_TABLE_HEADER_RSSI") + "-");
    // The level column starts descending, so this click sorts ascending and puts Cafe, the
    // weakest, first.
    click(centreOf(rssi));
    frames(1);
    EXPECT_EQ(state->spectrum_settings.ssidSortDescending, 0);
    EXPECT_EQ(rssi->getTitleText(), localizedString("SSID_TABLE_HEADER_RSSI") + "+");
    EXPECT_EQ(table->rows()[1].ssid, "Cafe");
    // Another column starts ascending.
    click(centreOf(table->headerButtons()[2]));
    frames(1);
    EXPECT_EQ(state->spectrum_settings.ssidSortColumn, SpectrumSettings::SSID);
    EXPECT_EQ(table->headerButtons()[2]->getTitleText(), localizedString("SSID_TABLE_HEADER_SSID") + "+");

    // Clear empties the table on the next frame.
    click(centreOf(table->topButton()));
    frames(1);
    EXPECT_EQ(table->rows().size(), 4u);
    EXPECT_EQ(table->infoLabel()->getString(),
              formatString(localizedString("SSID_TABLE_INFO_LABEL").c_str(), 0, 0));

    // Closing with continuous scanning on an accessory that cannot scan
    // while sweeping re-arms it with a scan.
    state->spectrum_settings.ssidScanInterval = 0;
    state->hardwareInfo.scansWhileSweeping = false;
    takeRequests();
    // The scan mode is cleared first, so the check below shows the close set it.
    delegate->record().ssidScanMode = false;
    click(centreOf(table->closeButton()));
    EXPECT_FALSE(scene->isSSIDTableOpen());
    EXPECT_EQ(takeRequests(), 1);
    EXPECT_TRUE(delegate->record().ssidScanMode.load());
}

TEST_F(AccessPointsDrawingTest, UtilizationTableEditsTheGradedSetThroughConfirmations)
{
    AccessPoint& graded = add("Graded", 0, 6, AccessPoint::PhyN, 20, -50, 1);
    // A grade of 89.6 reads "90%" with letter B, as formatRow rounds the percent but not the
    // letter.
    graded.graded = true;
    graded.grade = 89.6f;
    add("Other", 0, 1, AccessPoint::PhyN, 20, -60, 2);
    add("Five", 1, 36, AccessPoint::PhyAC, 20, -60, 3);
    // Graded fills the first slot of the chosen set.
    std::memcpy(state->selectedBssids[0], graded.bssid, 6);
    start();
    scene->openSSIDTable();
    // Opening the utilization table closes the SSID table.
    scene->openSSIDUtilizationTable();
    frames(3);
    EXPECT_FALSE(scene->isSSIDTableOpen()) << "one table at a time";
    SSIDUtilizationTableLayer* table = scene->utilizationTable();
    ASSERT_NE(table, nullptr);
    // Band 0 shows Graded and Other but not Five, in four rows.
    ASSERT_EQ(table->rows().size(), 4u);
    EXPECT_EQ(table->rows()[1].ssid, "Graded");
    EXPECT_EQ(table->rows()[1].frequency, "90%");
    EXPECT_EQ(table->rows()[1].count, localizedString("SSID_GRADE_B"));
    EXPECT_EQ(table->rows()[3].ssid, "Other");
    frame.saveIfRequested("utilization-table");

    // Outside the selection mode a row touch does nothing.
    auto rowCentre = [&](int row) {
        extension::TableViewCell* cell = table->tableView()->cellAtIndex(row);
        EXPECT_NE(cell, nullptr);
        return cell->convertToWorldSpace(Vec2(cell->getContentSize().width / 2, table->rowHeight() / 2));
    };
    click(rowCentre(3));
    frames(2);
    EXPECT_EQ(openAlert(), nullptr);

    // Edit, then a touch on "Other" offers to add it; the confirmation does.
    EXPECT_EQ(table->topButton()->getTitleText(), " EDIT ");
    click(centreOf(table->topButton()));
    EXPECT_TRUE(state->utilizationPaused.load());
    EXPECT_EQ(table->topButton()->getTitleText(), localizedString("SSID_UTILIZATION_TABLE_DONE_BUTTON"));
    click(rowCentre(3));
    frames(40);
    AlertViewLayer* alert = openAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->getTitle(), localizedString("SSID_UTILIZATION_TABLE_ADD_SSID_CONFIRM_TITLE"));
    // Confirming puts Other, with id 2, into the second slot.
    alert->dismissWithButton(0);
    frames(40);
    EXPECT_EQ(state->selectedBssids[1][5], 2);
    ASSERT_EQ(table->rows().size(), 5u); // the other section now empty
    EXPECT_EQ(table->rows()[2].ssid, "Other");
    EXPECT_TRUE(table->rows()[2].selected);

    // Done, and the close icon ends the pause.
    click(centreOf(table->topButton()));
    EXPECT_FALSE(state->utilizationPaused.load());
    click(centreOf(table->closeButton()));
    EXPECT_FALSE(scene->isSSIDUtilizationTableOpen());
    EXPECT_EQ(state->selectedBssids[1][5], 2) << "the selection outlives the table";
}

TEST_F(AccessPointsDrawingTest, ConnectionPopoverSwallowsTouchesAndFades)
{
    add("Office", 0, 6, AccessPoint::PhyN, 20, -40, 1);
    start();
    // While connecting, the scene shows the popover after its fade.
    state->connecting = true;
    frames(40);
    ConnectionPopoverLayer* popover = scene->connectionPopover();
    ASSERT_NE(popover, nullptr);
    ASSERT_EQ(popover->getParent(), scene);
    EXPECT_EQ(popover->getOpacity(), 255);
    frame.saveIfRequested("connection-popover");
    // Dimmed: the grey of the dim layer far from the panel.
    const fwtest::Pixel corner = frame.at(20, 600);
    EXPECT_LE(corner.r, 60);

    // A tap on a curve under it reaches nothing.
    SSIDLayer* curves = scene->ssidLayer2_4GHz();
    ASSERT_NE(curves, nullptr);
    const SSIDLayer::SSIDCurve& office = curves->curves()[0];
    // The same tap that chose Office in the first test, here stopped by the popover, so no alert
    // opens.
    click(curves->convertToWorldSpace(Vec2(office.x, office.height / 4)));
    frames(40);
    EXPECT_EQ(openAlert(), nullptr);

    // When connecting ends, the popover fades and is removed from the scene.
    state->connecting = false;
    frames(40);
    EXPECT_EQ(popover->getParent(), nullptr);
}
