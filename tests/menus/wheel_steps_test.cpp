// A wheel step over the running main scene. Over a list that scrolls (a
// menu, a picker, a table, the report's page) it scrolls the list, as a
// drag would, by a step at a time. Elsewhere it is the desktop's pinch and
// nothing else: over anything a single finger would drag, select or tap,
// it leaves that thing as it was, both while its made-up fingers are down
// and after they lift.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>

#include "AlertViewLayer.h"
#include "AppState.h"
#include "AppStateReset.h"
#include "AtomicAccess.h"
#include "BarFixture.h"
#include "MainScene.h"
#include "MenuBar.h"
#include "MenuController.h"
#include "MenuFixture.h"
#include "FileMenuSupport.h"
#include "MenuLayer.h"
#include "PlayMenuBar.h"
#include "PickerViewMenu.h"
#include "PowerUIAndTouchLayer.h"
#include "SSIDLayer.h"
#include "SSIDTableLayer.h"
#include "SSIDUtilizationTableLayer.h"
#include "SettingsMenu.h"
#include "SiteEvaluationPreview.h"
#include "SpectrumMenu.h"
#include "SpectrumMenuFixture.h"
#include "RetryLock.h"
#include "WaterfallThresholdAndTouchLayer.h"

using namespace cocos2d;

namespace {

class WheelStepsTest;

// A one-finger target: how to bring it on screen, where it is, and what a
// single finger would change there.
struct Target {
    const char* name;
    std::function<void(WheelStepsTest&)> setUp;
    std::function<Vec2(WheelStepsTest&)> at;
    std::function<std::string(WheelStepsTest&)> state;
};

void PrintTo(const Target& target, std::ostream* out)
{
    *out << target.name;
}

class WheelFixture : public menutest::BarFixture {
public:
    void TearDown() override
    {
        {
            std::lock_guard<std::mutex> lock(state->accessPointMutex);
            state->accessPoints.clear();
        }
        BarFixture::TearDown();
    }

    // Frames drawn whatever changed, the fake clock moving along.
    void frames(float seconds)
    {
        for (float t = 0; t < seconds; t += 1.0f / 60.0f) {
            director->setNeedsRedraw();
            run(1.0f / 60.0f);
        }
    }
    // Wheel steps (up positive) with the pointer at a design point.
    void wheel(const Vec2& at, float steps)
    {
        GLView* view = director->getOpenGLView();
        view->handleMouseScroll(at.x, view->getFrameSize().height - at.y, steps);
    }
    template <class T>
    T* child() const
    {
        for (Node* node : scene->getChildren())
            if (auto* found = dynamic_cast<T*>(node))
                return found;
        return nullptr;
    }
    // The replay bar slid out over the menu buttons by the handle's drag.
    void showReplayBar()
    {
        const Vec2 handle = centreOf(bar()->pauseButton());
        drag(handle, handle + Vec2(-500, 0), 400);
        frames(0.5f);
        ASSERT_TRUE(bar()->isReplayBarShown());
    }
    void addAccessPoints(int count)
    {
        std::lock_guard<std::mutex> lock(state->accessPointMutex);
        for (int i = 0; i < count; ++i) {
            auto ap = std::make_unique<AccessPoint>();
            const std::string ssid = "Net" + std::to_string(i);
            ap->band = 0;
            ap->primaryChannel = static_cast<uint16_t>(1 + 5 * (i % 3));
            ap->phyModes = AccessPoint::PhyN;
            ap->width = 20;
            ap->ssidLength = static_cast<uint8_t>(ssid.size());
            std::memcpy(ap->ssid, ssid.data(), ssid.size());
            ap->bssid[0] = 0x02;
            ap->bssid[5] = static_cast<uint8_t>(i + 1);
            ap->rssi = ap->levelFrom = ap->levelShown = ap->levelTo = -40.0f - static_cast<float>(i);
            ap->fadeIn = 1;
            ap->lastSeen = now;
            state->accessPoints.push_back(std::move(ap));
        }
    }
    // The power view with an accessory that has time and level scales.
    void showPowerView(bool connected)
    {
        HardwareInfo hardware = powerViewHardware();
        hardware.support_power = true;
        state->hardwareInfo = hardware;
        state->power_setting.timeScaleIndex = 2;
        state->power_setting.amplitudeScaleIndex = 1;
        state->power_setting.triggerPower = 1;
        state->power_setting.analogLevel = -20.0f;
        state->accessoryConnected = connected;
        state->common_settings.display_mode = 0;
        frames(0.2f);
    }
    using BarFixture::bar;
    using BarFixture::centreOf;
    using BarFixture::controller;
    using BarFixture::run;

    AppState* state = AppState::getInstance();
    using BarFixture::scene;
};

class WheelStepsTest : public WheelFixture, public ::testing::WithParamInterface<Target> {};

// A point of the full graph pane, in fractions of its size.
Vec2 paneAt(float fx, float fy)
{
    return Vec2(1 + 958 * fx, 76 + 563 * fy);
}

std::string join(std::initializer_list<double> values)
{
    std::ostringstream out;
    out.precision(17);
    for (double v : values)
        out << v << ' ';
    return out.str();
}

std::string cursors(WheelStepsTest& t)
{
    const CursorSettings& c = t.state->cursors;
    return join({c.positions[CursorSettings::Vertical].first, c.positions[CursorSettings::Vertical].second,
                 static_cast<double>(c.selected)});
}

// The live timeline moves on with the clock: the marks as distances from
// its ends, and their pins.
std::string timeline(WheelStepsTest& t)
{
    const AppState& a = *t.state;
    const int64_t start = a.recordedStart.load();
    const int64_t end = a.recordedEnd.load();
    return join({static_cast<double>(end - a.replayPosition.load()), static_cast<double>(a.replayFrom.load() - start),
                 static_cast<double>(end - a.replayTo.load()), static_cast<double>(a.atAtEnd.load()),
                 static_cast<double>(a.fromAtStart.load()), static_cast<double>(a.toAtEnd.load())});
}

std::string barPlaces(WheelStepsTest& t)
{
    MenuBar* b = t.bar();
    return join({b->getPositionX(), b->menuGroup()->getPositionX(), b->replayGroup()->getPositionX()});
}

std::string power(WheelStepsTest& t)
{
    const PowerSettings& p = t.state->power_setting;
    return join({atomicLoad(p.analogLevel), atomicLoad(p.triggerPosition), static_cast<double>(p.cursorChannel),
                 static_cast<double>(t.state->powerRunState.load())});
}

void spectrumCursors(WheelStepsTest& t)
{
    t.state->spectrum_settings.paneLayout = 0;
    t.state->cursors.on = 1;
    t.frames(0.2f);
}

// The split view, the waterfall below; what a pinch over it changes.
void splitView(WheelStepsTest& t)
{
    t.state->spectrum_settings.paneLayout = 1;
    t.frames(0.2f);
}

std::string waterfallSpan(WheelStepsTest& t)
{
    return join({static_cast<double>(t.state->waterfallSpan.load())});
}

Vec2 overTheWaterfall(WheelStepsTest&)
{
    return paneAt(0.5f, 0.3f);
}

const Target kTargets[] = {
    // The far finger of a step down lands on the cursor, the other off it.
    {"SelectedSpectrumCursor", spectrumCursors, [](WheelStepsTest&) { return paneAt(0.25f, 0.5f) + Vec2(60, 60); },
     cursors},
    {"OtherSpectrumCursor", spectrumCursors, [](WheelStepsTest&) { return paneAt(0.75f, 0.5f) + Vec2(3, 0); },
     cursors},
    {"PowerViewCursor",
     [](WheelStepsTest& t) {
         t.state->cursors.on = 1;
         t.showPowerView(false);
     },
     [](WheelStepsTest&) { return paneAt(0.25f, 0.5f) + Vec2(60, 60); }, cursors},
    {"ReplayPlayMarker", [](WheelStepsTest& t) { t.showReplayBar(); },
     [](WheelStepsTest& t) { return t.centreOf(t.bar()->replayBar()->atMarker()); }, timeline},
    {"TrimGuideMarker",
     [](WheelStepsTest& t) {
         t.state->replayTrimGuide = true;
         t.showReplayBar();
     },
     [](WheelStepsTest& t) { return t.centreOf(t.bar()->replayBar()->fromMarker()); }, timeline},
    {"FlyButton", [](WheelStepsTest&) {}, [](WheelStepsTest& t) { return t.centreOf(t.bar()->flyButton()); },
     barPlaces},
    // One finger on the handle, the other above the bar.
    {"ReplayHandle", [](WheelStepsTest&) {},
     [](WheelStepsTest& t) { return t.centreOf(t.bar()->pauseButton()) + Vec2(0, 37.5f - 3); }, barPlaces},
    {"WaterfallLimitHandle", splitView,
     // One finger on the handle, the other right of the pane.
     [](WheelStepsTest& t) {
         Sprite* handle = t.child<WaterfallThresholdAndTouchLayer>()->upperHandle();
         return t.centreOf(handle) + Vec2(handle->getBoundingBox().size.width / 2 - 2, 0);
     },
     [](WheelStepsTest& t) {
         return join({t.state->spectrum_settings.waterfallTop, t.state->spectrum_settings.waterfallBottom});
     }},
    // One finger on the level's bubble, the other right of the pane.
    {"PowerTriggerLevel", [](WheelStepsTest& t) { t.showPowerView(true); },
     [](WheelStepsTest& t) {
         Sprite* bubble = t.scene->powerUILayer()->restingLevelBubble();
         return t.centreOf(bubble) + Vec2(bubble->getBoundingBox().size.width / 2 - 2, 0);
     },
     power},
    {"PowerTriggerPosition", [](WheelStepsTest& t) { t.showPowerView(true); },
     [](WheelStepsTest& t) { return t.centreOf(t.scene->powerUILayer()->restingPositionMarker()); }, power},
    {"AccessPointCurve",
     [](WheelStepsTest& t) {
         t.state->spectrum_settings.paneLayout = 0;
         t.addAccessPoints(1);
         t.frames(0.2f);
     },
     [](WheelStepsTest& t) {
         SSIDLayer* curves = t.scene->ssidLayer2_4GHz();
         const SSIDLayer::SSIDCurve& curve = curves->curves().at(0);
         return curves->convertToWorldSpace(Vec2(curve.x, curve.height / 4));
     },
     [](WheelStepsTest& t) { return join({static_cast<double>(t.state->reportAccessPoint.bssid[5])}); }},
    {"OpenMenuOverTheWaterfall",
     [](WheelStepsTest& t) {
         splitView(t);
         menutest::clickAt(t.centreOf(t.bar()->cursorsButton()));
         t.frames(0.6f);
     },
     [](WheelStepsTest&) { return paneAt(0.5f, 0.8f); }, waterfallSpan},
    // A pinch on what covers the graphs (the layer that hides the scene
    // while an accessory connects, either table, the report's page) stops
    // there.
    {"ConnectionPopoverOverTheWaterfall",
     [](WheelStepsTest& t) {
         splitView(t);
         t.state->connecting = true;
         t.frames(0.6f);
     },
     overTheWaterfall, waterfallSpan},
    {"TableOverTheWaterfall",
     [](WheelStepsTest& t) {
         splitView(t);
         t.addAccessPoints(40);
         t.scene->openSSIDTable();
         t.frames(0.2f);
     },
     overTheWaterfall, waterfallSpan},
    {"UtilizationTableOverTheWaterfall",
     [](WheelStepsTest& t) {
         splitView(t);
         t.addAccessPoints(40);
         t.scene->openSSIDUtilizationTable();
         t.frames(0.2f);
     },
     overTheWaterfall, waterfallSpan},
    {"ReportPreviewOverTheWaterfall",
     [](WheelStepsTest& t) {
         splitView(t);
         t.scene->openSiteEvaluationPreview();
         t.frames(0.6f);
     },
     overTheWaterfall, waterfallSpan},
};

} // namespace

TEST_P(WheelStepsTest, LeaveWhatOneFingerWouldMoveSelectOrTapAlone)
{
    const Target& target = GetParam();
    target.setUp(*this);
    const Vec2 at = target.at(*this);
    auto looks = [&] {
        return target.state(*this) + "| menus " + std::to_string(controller->menus().size()) + ", alerts " +
               std::to_string(alerts().size());
    };
    const std::string before = looks();
    for (float steps : {1.0f, -1.0f}) {
        wheel(at, steps);
        EXPECT_EQ(looks(), before) << "fingers down, wheel " << steps;
        frames(1.0f);
        EXPECT_EQ(looks(), before) << "fingers lifted, wheel " << steps;
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, WheelStepsTest, ::testing::ValuesIn(kTargets),
                         [](const ::testing::TestParamInfo<Target>& info) { return std::string(info.param.name); });

namespace {

class WheelScrollTest;

// A list that scrolls at the smallest window: how a user opens it, a point
// on it, how far it has scrolled, and how far one step down moves it.
struct List {
    const char* name;
    std::function<void(WheelScrollTest&)> open;
    std::function<Vec2(WheelScrollTest&)> at;
    std::function<double(WheelScrollTest&)> position;
    std::function<double(WheelScrollTest&)> step;
};

void PrintTo(const List& list, std::ostream* out)
{
    *out << list.name;
}

class WheelScrollTest : public WheelFixture, public ::testing::WithParamInterface<List> {
public:
    template <class Menu>
    Menu* topMenu() const
    {
        return dynamic_cast<Menu*>(controller->topMenu());
    }
    void tapAndFade(Node* node)
    {
        menutest::tap(node);
        run(0.6f);
    }
    void openSpectrumMenu() { tapAndFade(bar()->modeButton()); }
    // The scroll view of the menu on top, that holds its rows.
    ui::ScrollView* menuRows() const
    {
        if (!controller->topMenu())
            return nullptr;
        for (Node* child : controller->topMenu()->getChildren())
            if (auto* view = dynamic_cast<ui::ScrollView*>(child))
                return view;
        return nullptr;
    }
    static double innerY(ui::ScrollView* view)
    {
        return view ? view->getInnerContainerPosition().y : std::numeric_limits<double>::quiet_NaN();
    }
    static double offsetY(extension::TableView* view) { return view->getContentOffset().y; }
};

double wheelPoints(WheelScrollTest&)
{
    return GLView::kWheelScrollPoints;
}

const List kLists[] = {
    {"SpectrumMenu", [](WheelScrollTest& t) { t.openSpectrumMenu(); },
     [](WheelScrollTest& t) { return t.centreOf(t.menuRows()); },
     [](WheelScrollTest& t) { return t.innerY(t.menuRows()); }, wheelPoints},
    // Below 816 points one button stands for Demo and Settings: held for a
    // second it opens the settings.
    {"SettingsMenu",
     [](WheelScrollTest& t) {
         const Vec2 button = t.centreOf(t.bar()->demoButton());
         menutest::pressAt(button);
         t.run(1.2f);
         menutest::releaseAt(button);
         t.run(0.6f);
     },
     [](WheelScrollTest& t) { return t.topMenu<SettingsMenu>() ? t.centreOf(t.menuRows()) : Vec2::ZERO; },
     [](WheelScrollTest& t) { return t.innerY(t.menuRows()); }, wheelPoints},
    // The third trace's picker, at "none", its first row: a step turns it
    // by one row.
    {"TracePicker",
     [](WheelScrollTest& t) {
         t.openSpectrumMenu();
         auto* menu = t.topMenu<SpectrumMenu>();
         menutest::scrollIntoView(menu->widgets().traceButtons[2]);
         t.tapAndFade(menu->widgets().traceButtons[2]);
     },
     [](WheelScrollTest& t) { return t.centreOf(t.topMenu<PickerViewMenu>()->wheel(0)); },
     [](WheelScrollTest& t) { return static_cast<double>(t.topMenu<PickerViewMenu>()->currentRows().at(0)); },
     [](WheelScrollTest&) { return 1.0; }},
    {"AccessPointTable",
     [](WheelScrollTest& t) {
         t.addAccessPoints(40);
         t.scene->openSSIDTable();
         t.frames(0.2f);
     },
     [](WheelScrollTest& t) { return t.centreOf(t.scene->ssidTable()->tableView()); },
     [](WheelScrollTest& t) { return t.offsetY(t.scene->ssidTable()->tableView()); },
     [](WheelScrollTest& t) { return static_cast<double>(t.scene->ssidTable()->rowHeight()); }},
    {"UtilizationTable",
     [](WheelScrollTest& t) {
         t.addAccessPoints(40);
         t.scene->openSSIDUtilizationTable();
         t.frames(0.2f);
     },
     [](WheelScrollTest& t) { return t.centreOf(t.scene->utilizationTable()->tableView()); },
     [](WheelScrollTest& t) { return t.offsetY(t.scene->utilizationTable()->tableView()); },
     [](WheelScrollTest& t) { return static_cast<double>(t.scene->utilizationTable()->rowHeight()); }},
    {"ReportPage",
     [](WheelScrollTest& t) {
         t.scene->openSiteEvaluationPreview();
         t.frames(0.6f);
     },
     [](WheelScrollTest& t) { return t.centreOf(t.scene->siteEvaluationPreview()->scrollView()); },
     [](WheelScrollTest& t) { return t.innerY(t.scene->siteEvaluationPreview()->scrollView()); }, wheelPoints},
};

} // namespace

// Steps down, then as many up: the list moves by whole steps and back, and
// nothing else happens (no menu closes, no alert, no pinch of the waterfall
// behind).
TEST_P(WheelScrollTest, AStepOverAListThatScrollsMovesItAStepAtATime)
{
    resizeTo(724, 483);
    {
        // An accessory with every band and scan: the menus' rows in full.
        RetryLock lock(state->sweepMutex);
        state->hardwareInfo = menutest::SpectrumMenuFixture::fullHardware();
    }
    state->spectrum_settings.paneLayout = 2;
    frames(0.2f);
    const List& list = GetParam();
    list.open(*this);
    const Vec2 at = list.at(*this);
    const double start = list.position(*this);
    const double step = list.step(*this);
    ASSERT_GT(step, 0.0);
    auto looks = [&] {
        return "menus " + std::to_string(controller->menus().size()) + ", alerts " + std::to_string(alerts().size()) +
               ", waterfall " + std::to_string(state->waterfallSpan.load());
    };
    const std::string before = looks();

    wheel(at, -1.0f);
    EXPECT_DOUBLE_EQ(list.position(*this) - start, step) << "one step down";
    wheel(at, -1.0f);
    frames(0.6f);
    EXPECT_DOUBLE_EQ(list.position(*this) - start, 2 * step) << "two steps down";
    wheel(at, 2.0f);
    frames(0.6f);
    EXPECT_DOUBLE_EQ(list.position(*this), start) << "back up";
    EXPECT_EQ(looks(), before);
}

INSTANTIATE_TEST_SUITE_P(Lists, WheelScrollTest, ::testing::ValuesIn(kLists),
                         [](const ::testing::TestParamInfo<List>& info) { return std::string(info.param.name); });

// At the smallest window too, the wheel over the graphs stays the pinch:
// the waterfall's duration steps, and no list moves.
TEST_F(WheelFixture, OverTheGraphsAtTheSmallestWindowTheWheelStaysThePinch)
{
    resizeTo(724, 483);
    state->spectrum_settings.paneLayout = 1;
    frames(0.2f);
    const int64_t span = state->waterfallSpan.load();
    wheel(Vec2(362, 300), -1.0f);
    frames(1.0f);
    EXPECT_GT(state->waterfallSpan.load(), span) << "a pinch together: longer";
}
