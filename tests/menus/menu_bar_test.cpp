// The menu bar in the running main scene: its layout at the desktop's
// size, its looks in each view and replay state, the fly gesture, the menu
// buttons, the view switch, the status alert and the run button, all driven
// by scripted mouse input on a fake clock.
#include <gtest/gtest.h>

#include <new>

#include "AccessoryCommunicationDelegate.h"
#include "AlertViewLayer.h"
#include "AppConstants.h"
#include "AppState.h"
#include "AtomicAccess.h"
#include "Localization.h"
#include "MainScene.h"
#include "MenuBar.h"
#include "MenuController.h"
#include "MenuFixture.h"
#include "MenuType.h"
#include "PlayMenuBar.h"
#include "TestMenus.h"
#include "UsageCounters.h"
#include "BarFixture.h"

using namespace cocos2d;
using menutest::pressAt;
using menutest::releaseAt;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

std::string normalImage(ui::Button* button)
{
    return button->getNormalFile().file;
}

uint16_t actionsCounted()
{
    return AppState::getInstance()->usageCounters.value(UsageCounters::SettingsChange);
}

class MenuBarTest : public menutest::BarFixture {
protected:
    // Menus open as RowsMenus; the codes asked for are kept.
    void recordMenus()
    {
        controller->setMenuFactory([this](int type) -> MenuLayer* {
            opened.push_back(type);
            return new (std::nothrow) menutest::RowsMenu(2, 1);
        });
    }
    void tap(Node* node)
    {
        menutest::clickAt(centreOf(node));
    }
    void closeMenus()
    {
        controller->dismissMenus(false);
        step(kFrame, 2);
    }
    // The width the fly button, the groups and the status field take.
    float filledWidth() const
    {
        return bar()->flyButtonWidth() + bar()->menuGroup()->getContentSize().width +
               bar()->pauseButton()->getBoundingBox().size.width + bar()->statusGroup()->getContentSize().width;
    }
    void setPowerView()
    {
        atomicStore(state->common_settings.display_mode, uint8_t(0));
        state->displayModeChanged = true;
        step(kFrame);
    }

    AppState* state = AppState::getInstance();
    std::vector<int> opened;
};

TEST_F(MenuBarTest, TheWidthPicksTheWideOrNarrowLayoutAndTheBarIsFilledExactly)
{
    ASSERT_NE(bar(), nullptr);
    EXPECT_EQ(bar()->getParent(), scene);
    EXPECT_EQ(bar()->getLocalZOrder(), MenuController::kMenuBarZOrder);
    EXPECT_EQ(bar()->getContentSize(), Size(960, 75));
    // 960 points hold the eight buttons, the fly button and the status field.
    EXPECT_TRUE(bar()->allButtonsFit());
    EXPECT_NE(bar()->spacerButton(), nullptr);
    EXPECT_NE(bar()->settingsButton(), nullptr);
    EXPECT_FLOAT_EQ(filledWidth(), 960);
    for (ui::Button* button : {bar()->flyButton(), bar()->modeButton(), bar()->spacerButton(), bar()->pauseButton(),
                               bar()->switchButton(), bar()->statusButton()})
        EXPECT_FLOAT_EQ(button->getBoundingBox().size.height, 75);
    // The replay bar is as wide as the menu buttons it replaces.
    EXPECT_FLOAT_EQ(bar()->replayBar()->getContentSize().width, bar()->menuGroup()->getContentSize().width);

    // Narrower: no spacer, no settings button, the demo button holds both.
    resizeTo(800, 640);
    ASSERT_NE(bar(), nullptr);
    EXPECT_EQ(bar()->getContentSize(), Size(800, 75));
    EXPECT_FALSE(bar()->allButtonsFit());
    EXPECT_EQ(bar()->spacerButton(), nullptr);
    EXPECT_EQ(bar()->settingsButton(), nullptr);
    EXPECT_FLOAT_EQ(filledWidth(), 800);

    // A bar of the small layout classes: every image 49 high.
    MenuBar* small = MenuBar::create(0);
    small->setContentSize(Size(480, 49));
    small->build();
    EXPECT_FALSE(small->allButtonsFit());
    EXPECT_FLOAT_EQ(small->modeButton()->getBoundingBox().size.height, 49);
    EXPECT_FLOAT_EQ(small->flyButtonWidth() + small->menuGroup()->getContentSize().width +
                        small->pauseButton()->getBoundingBox().size.width +
                        small->statusGroup()->getContentSize().width,
                    480);
}

TEST_F(MenuBarTest, TheSmallestWindowKeepsEveryControlOnTheBar)
{
    const float width = AppConstants::kMinimumWindowWidth;
    // What the width test keeps for the status field.
    auto statusRoom = [this] { return 1.5f * bar()->connectionIcon()->getBoundingBox().size.width; };
    for (bool power : {false, true}) {
        SCOPED_TRACE(power ? "power view" : "spectrum view");
        if (power)
            setPowerView();
        resizeTo(width, AppConstants::kMinimumWindowHeight);
        step(kFrame);
        MenuBar* b = bar();
        EXPECT_FALSE(b->allButtonsFit());
        for (ui::Button* control : {b->flyButton(), b->modeButton(), b->cursorsButton(), b->measureButton(),
                                    b->triggerButton(), b->demoButton(), b->pauseButton(), b->switchButton(),
                                    b->statusButton()}) {
            const Rect box = control->getBoundingBox();
            const Vec2 left = control->getParent()->convertToWorldSpace(box.origin);
            const Vec2 right = control->getParent()->convertToWorldSpace(Vec2(box.getMaxX(), box.getMaxY()));
            EXPECT_GE(left.x, 0.0f) << control->getTitleText();
            EXPECT_LE(right.x, width + 1e-3f) << control->getTitleText();
            EXPECT_FLOAT_EQ(right.y - left.y, 75.0f) << control->getTitleText();
        }
        EXPECT_GE(b->statusButton()->getContentSize().width, statusRoom());
        EXPECT_GT(b->replayBar()->trackLength(), 0.0f);
    }
    // A point narrower and the status field would lose its room.
    resizeTo(width - 1, AppConstants::kMinimumWindowHeight);
    EXPECT_LT(bar()->statusButton()->getContentSize().width, statusRoom());
}

TEST_F(MenuBarTest, LooksFollowTheViewTheReplayHandleAndTheConnection)
{
    MenuBar* b = bar();
    // Spectrum view, menu buttons shown.
    EXPECT_EQ(normalImage(b->modeButton()), "SpectrumIconUnselected.png");
    EXPECT_EQ(b->modeButton()->getTitleText(), localizedString("MENU_BAR_SPECTRUM_BUTTON"));
    EXPECT_EQ(normalImage(b->triggerButton()), "BlankIcon.png");
    EXPECT_EQ(b->triggerButton()->getTitleText(), "");
    EXPECT_EQ(normalImage(b->pauseButton()), "CaptureFlyOutUnselected.png");
    EXPECT_EQ(normalImage(b->switchButton()), "OrbiskIconUnselected.png");
    EXPECT_EQ(normalImage(b->demoButton()), "DemoIconUnselected.png");
    EXPECT_EQ(normalImage(b->flyButton()), "FlyinUnselected.png");
    EXPECT_EQ(b->menuGroup()->getOpacity(), 255);
    EXPECT_EQ(b->replayHolder()->getOpacity(), 0);
    EXPECT_TRUE(b->modeButton()->isEnabled());
    // Titles sit in the lower quarter, under the icon.
    const Size size = b->modeButton()->getContentSize();
    EXPECT_EQ(b->modeButton()->getTitleRenderer()->getPosition(), Vec2(size.width / 2, size.height / 4));

    // Replay bar shown: capture images, the menu buttons faded and off.
    b->showReplayBar(false);
    EXPECT_TRUE(b->isReplayBarShown());
    EXPECT_EQ(normalImage(b->pauseButton()), "CaptureFlyInUnselected.png");
    EXPECT_EQ(normalImage(b->switchButton()), "CaptureUnselected.png");
    EXPECT_EQ(b->switchButton()->getTitleText(), localizedString("MENU_BAR_CAPTURE_BUTTON"));
    EXPECT_EQ(b->menuGroup()->getOpacity(), 0);
    EXPECT_EQ(b->replayHolder()->getOpacity(), 255);
    for (ui::Button* button : {b->modeButton(), b->cursorsButton(), b->measureButton(), b->triggerButton(),
                               b->spacerButton(), b->demoButton(), b->settingsButton()})
        EXPECT_FALSE(button->isEnabled());

    // The power view closes the replay bar and shows the run state.
    setPowerView();
    EXPECT_FALSE(b->isReplayBarShown());
    EXPECT_EQ(b->replayGroup()->getPositionX(), b->flyButtonWidth() + b->menuGroup()->getContentSize().width);
    EXPECT_EQ(b->menuGroup()->getOpacity(), 255);
    EXPECT_EQ(normalImage(b->modeButton()), "OrbiskIconUnselected.png");
    EXPECT_EQ(b->modeButton()->getTitleText(), localizedString("MENU_BAR_POWER_BUTTON"));
    EXPECT_EQ(normalImage(b->triggerButton()), "TriggerIconUnselected.png");
    EXPECT_EQ(normalImage(b->switchButton()), "SpectrumIconUnselected.png");
    const struct {
        int state;
        const char* image;
        const char* title;
    } runStates[] = {{0, "PauseIconUnselected.png", "MENU_BAR_PAUSE_BUTTON"},
                     {1, "PlayIconUnselected.png", "MENU_BAR_PLAY_BUTTON"},
                     {2, "SingleShotIconUnselected.png", "MENU_BAR_SINGLE_BUTTON"},
                     {3, "SingleShotIconUnselected.png", "MENU_BAR_SINGLE_BUTTON"},
                     {7, "SingleShotIconUnselected.png", "MENU_BAR_SINGLE_BUTTON"}}; // left as it was
    for (const auto& c : runStates) {
        state->powerRunState = c.state;
        b->updateButtons();
        EXPECT_EQ(normalImage(b->pauseButton()), c.image) << c.state;
        EXPECT_EQ(b->pauseButton()->getTitleText(), localizedString(c.title)) << c.state;
    }

    // Connected: the wide bar's demo button goes blank, the connection icon
    // takes the battery's colour; disconnected it is white whatever the level.
    state->batteryVoltage = 4.8f;
    state->accessoryConnected = true;
    step(kFrame);
    EXPECT_EQ(normalImage(b->demoButton()), "BlankIcon.png");
    EXPECT_EQ(b->demoButton()->getTitleText(), "");
    EXPECT_EQ(b->connectionIcon()->getColor(), Color3B(255, 255, 0));
    state->accessoryConnected = false;
    step(kFrame);
    EXPECT_EQ(b->currentBatteryLevel(), 0);
    EXPECT_EQ(b->connectionIcon()->getColor(), Color3B::WHITE);
    EXPECT_EQ(normalImage(b->demoButton()), "DemoIconUnselected.png");

    // The narrow bar's demo button shows settings while connected.
    resizeTo(800, 640);
    state->accessoryConnected = true;
    step(kFrame);
    EXPECT_EQ(normalImage(bar()->demoButton()), "SettingsIconUnselected.png");
    EXPECT_EQ(bar()->demoButton()->getTitleText(), localizedString("MENU_BAR_SETTINGS_BUTTON"));
}

TEST_F(MenuBarTest, ATapPeeksAndLeavesTheBarWhereItWas)
{
    const Vec2 fly = centreOf(bar()->flyButton());
    pressAt(fly);
    wait(100);
    releaseAt(fly);
    run(0.3f);
    EXPECT_GT(bar()->getPositionX(), 0) << "peeking";
    EXPECT_LT(bar()->getPositionX(), 960 * 0.25f + 1);
    run(0.8f);
    EXPECT_EQ(bar()->getPositionX(), 0);
    EXPECT_FLOAT_EQ(bar()->expandedPercent(), 100);

    // From the collapsed side the peek comes back to the right edge.
    bar()->collapse(false);
    const Vec2 edge = centreOf(bar()->flyButton());
    pressAt(edge);
    releaseAt(edge);
    run(1.1f);
    EXPECT_FLOAT_EQ(bar()->getPositionX(), 960 - bar()->flyButtonWidth());
    EXPECT_FLOAT_EQ(bar()->expandedPercent(), 0);
}

TEST_F(MenuBarTest, DragsAndFlicksSlideTheBarAndATouchDuringASlideIsRefused)
{
    const float collapsed = 960 - bar()->flyButtonWidth();
    // A slow drag released past the middle collapses the bar.
    drag(centreOf(bar()->flyButton()), centreOf(bar()->flyButton()) + Vec2(520, 0), 500);
    run(0.3f);
    EXPECT_FLOAT_EQ(bar()->getPositionX(), collapsed);
    EXPECT_EQ(normalImage(bar()->flyButton()), "FlyoutUnselected.png");

    // A flick to the left brings it out, even from far right.
    drag(centreOf(bar()->flyButton()), centreOf(bar()->flyButton()) + Vec2(-60, 0), 100);
    run(0.3f);
    EXPECT_EQ(bar()->getPositionX(), 0);
    EXPECT_EQ(normalImage(bar()->flyButton()), "FlyinUnselected.png");
    // And one to the right collapses it.
    drag(centreOf(bar()->flyButton()), centreOf(bar()->flyButton()) + Vec2(60, 0), 100);
    run(0.3f);
    EXPECT_FLOAT_EQ(bar()->getPositionX(), collapsed);

    // A slow drag left of the middle brings it out.
    drag(centreOf(bar()->flyButton()), Vec2(300, 37), 600);
    run(0.3f);
    EXPECT_EQ(bar()->getPositionX(), 0);

    // While it slides a press on the fly button is not taken.
    bar()->collapse(true);
    step(kFrame, 3);
    const float sliding = bar()->getPositionX();
    ASSERT_GT(sliding, 0);
    ASSERT_LT(sliding, collapsed);
    const Vec2 fly = centreOf(bar()->flyButton());
    pressAt(fly);
    menutest::moveTo(fly + Vec2(-200, 0));
    releaseAt(fly + Vec2(-200, 0));
    run(0.3f);
    EXPECT_FLOAT_EQ(bar()->getPositionX(), collapsed);
}

TEST_F(MenuBarTest, MenuButtonsOpenTheirMenusAndStayLitOnlyWhileOneIsOpen)
{
    recordMenus();
    tap(bar()->modeButton());
    EXPECT_EQ(opened, std::vector<int>{MenuType::Spectrum});
    EXPECT_EQ(controller->openType(), MenuType::Spectrum);
    EXPECT_TRUE(bar()->modeButton()->isHighlighted());
    // The anchor is the button's box in world coordinates.
    EXPECT_EQ(controller->lastAnchorRect().origin, bar()->modeButton()->convertToWorldSpace(Vec2::ZERO));
    EXPECT_EQ(actionsCounted(), 1);

    // A press while a menu is open only closes the menus, and counts.
    tap(bar()->cursorsButton());
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(actionsCounted(), 2);
    EXPECT_TRUE(bar()->cursorsButton()->isHighlighted()) << "lit until the menus have closed";
    run(0.6f);
    EXPECT_EQ(controller->openType(), MenuType::None);
    EXPECT_FALSE(bar()->cursorsButton()->isHighlighted());
    EXPECT_FALSE(bar()->modeButton()->isHighlighted());

    const struct {
        ui::Button* button;
        int type;
    } spectrum[] = {{bar()->cursorsButton(), MenuType::SpectrumCursors},
                    {bar()->measureButton(), MenuType::SpectrumMeasure},
                    {bar()->demoButton(), MenuType::Demo},
                    {bar()->settingsButton(), MenuType::Settings}};
    for (const auto& c : spectrum) {
        opened.clear();
        tap(c.button);
        EXPECT_EQ(opened, std::vector<int>{c.type});
        closeMenus();
    }
    // The trigger exists in the power view only; the wide bar's demo button
    // does nothing with an accessory connected.
    const uint16_t counted = actionsCounted();
    opened.clear();
    tap(bar()->triggerButton());
    state->accessoryConnected = true;
    step(kFrame);
    tap(bar()->demoButton());
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(actionsCounted(), counted);
    EXPECT_FALSE(bar()->triggerButton()->isHighlighted());

    setPowerView();
    for (const auto& c : {std::make_pair(bar()->modeButton(), int(MenuType::Power)),
                          std::make_pair(bar()->measureButton(), int(MenuType::PowerMeasure)),
                          std::make_pair(bar()->triggerButton(), int(MenuType::Trigger))}) {
        opened.clear();
        tap(c.first);
        EXPECT_EQ(opened, std::vector<int>{c.second});
        closeMenus();
    }

    // A menu that cannot open leaves no button lit.
    controller->setMenuFactory([](int) -> MenuLayer* { return new (std::nothrow) menutest::FailingMenu(); });
    tap(bar()->cursorsButton());
    EXPECT_EQ(controller->openType(), MenuType::None);
    EXPECT_FALSE(bar()->cursorsButton()->isHighlighted());
    controller->setMenuFactory([](int) -> MenuLayer* { return nullptr; });
    tap(bar()->modeButton());
    EXPECT_FALSE(bar()->modeButton()->isHighlighted());
}

TEST_F(MenuBarTest, TheNarrowBarsDemoButtonSwapsToSettingsWhenHeld)
{
    recordMenus();
    resizeTo(800, 640);
    ui::Button* demo = bar()->demoButton();
    tap(demo);
    EXPECT_EQ(opened, std::vector<int>{MenuType::Demo});
    closeMenus();

    // Held for a second: the button shows settings, the release opens them.
    opened.clear();
    pressAt(centreOf(demo));
    run(1.05f);
    EXPECT_TRUE(bar()->settingsInPlaceOfDemo());
    EXPECT_EQ(normalImage(demo), "SettingsIconUnselected.png");
    releaseAt(centreOf(demo));
    EXPECT_EQ(opened, std::vector<int>{MenuType::Settings});
    closeMenus();
    // A short press keeps the swap.
    opened.clear();
    tap(demo);
    EXPECT_EQ(opened, std::vector<int>{MenuType::Settings});
    closeMenus();

    // Held again: back to demo; but with an accessory a release always
    // opens the settings.
    pressAt(centreOf(demo));
    run(1.05f);
    releaseAt(centreOf(demo));
    EXPECT_FALSE(bar()->settingsInPlaceOfDemo());
    closeMenus();
    state->accessoryConnected = true;
    step(kFrame);
    opened.clear();
    tap(demo);
    EXPECT_EQ(opened, std::vector<int>{MenuType::Settings});
}

TEST_F(MenuBarTest, TheCombinedButtonKeepsWhatTheLastHoldMadeItThroughResizes)
{
    recordMenus();
    resizeTo(800, 640);
    auto hold = [this] {
        const Vec2 at = centreOf(bar()->demoButton());
        pressAt(at);
        run(1.05f);
        releaseAt(at);
        closeMenus();
    };
    hold();

    // Narrower, then wide enough for both buttons, then narrow again: every
    // bar built for the new width keeps Settings, and the wide one shows
    // its two buttons as ever.
    for (const float width : {740.0f, 960.0f, 780.0f}) {
        SCOPED_TRACE(width);
        resizeTo(width, 640);
        EXPECT_TRUE(bar()->settingsInPlaceOfDemo());
    }
    resizeTo(960, 640);
    ASSERT_TRUE(bar()->allButtonsFit());
    EXPECT_EQ(normalImage(bar()->demoButton()), "DemoIconUnselected.png");
    EXPECT_EQ(normalImage(bar()->settingsButton()), "SettingsIconUnselected.png");
    resizeTo(780, 640);
    ASSERT_FALSE(bar()->allButtonsFit());
    EXPECT_EQ(normalImage(bar()->demoButton()), "SettingsIconUnselected.png");
    opened.clear();
    tap(bar()->demoButton());
    EXPECT_EQ(opened, std::vector<int>{MenuType::Settings});
    closeMenus();

    // Held again it is Demo, and a resize keeps that too.
    hold();
    resizeTo(760, 640);
    EXPECT_EQ(normalImage(bar()->demoButton()), "DemoIconUnselected.png");
    opened.clear();
    tap(bar()->demoButton());
    EXPECT_EQ(opened, std::vector<int>{MenuType::Demo});
}

TEST_F(MenuBarTest, TheSwitchRefusesDuringAReplayAndWithoutTheView)
{
    auto& record = delegate->record();
    // Answers an alert and lets it fade away.
    auto answer = [this](AlertViewLayer* alert) {
        alert->dismissWithButton(0);
        run(1.0f);
        ASSERT_TRUE(alerts().empty());
    };
    // During a replay: the playback alert, the view stays.
    state->replayMode = true;
    tap(bar()->switchButton());
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0]->getMessage(), localizedString("MENU_BAR_SWITCH_DURING_PLAYBACK_ALERT_MSG"));
    EXPECT_EQ(atomicLoad(state->common_settings.display_mode), 1);
    EXPECT_FALSE(bar()->switchButton()->isHighlighted());
    EXPECT_EQ(actionsCounted(), 1);
    answer(alerts()[0]);
    state->replayMode = false;

    // An accessory without the power view.
    state->accessoryConnected = true;
    step(kFrame);
    record.step = 1;
    tap(bar()->switchButton());
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0]->getMessage(), localizedString("MENU_BAR_NO_POWER_MODE_ALERT_MSG"));
    EXPECT_EQ(atomicLoad(state->common_settings.display_mode), 1);
    EXPECT_EQ(record.step.load(), 1) << "nothing asked of the accessory";
    answer(alerts()[0]);

    // One without any spectrum band, in the power view.
    atomicStore(state->common_settings.display_mode, uint8_t(0));
    step(kFrame);
    record.step = 1;
    tap(bar()->switchButton());
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0]->getMessage(), localizedString("MENU_BAR_NO_SPECTRUM_MODE_ALERT_MSG"));
    EXPECT_EQ(atomicLoad(state->common_settings.display_mode), 0);
    EXPECT_EQ(record.step.load(), 1);
    EXPECT_EQ(actionsCounted(), 3);
}

TEST_F(MenuBarTest, SwitchingViewsResetsTheTimelineAndAsksTheAccessory)
{
    auto& record = delegate->record();
    state->accessoryConnected = true;
    state->hardwareInfo.support_power = true;
    state->hardwareInfo.support_5GHz = true;
    state->spectrum_settings.band = 1;
    step(kFrame);

    // To the power view: the settings go out again and the history is cleared.
    tap(bar()->switchButton());
    EXPECT_EQ(atomicLoad(state->common_settings.display_mode), 0);
    EXPECT_EQ(record.step.load(), 16);
    EXPECT_TRUE(record.resendSettings.load());
    EXPECT_TRUE(record.clearHistory.load());
    EXPECT_FALSE(record.ssidScanMode.load());
    EXPECT_EQ(normalImage(bar()->switchButton()), "SpectrumIconUnselected.png");

    // Back, by pane layout: a scan first unless the waterfall stands alone.
    for (uint8_t layout : {uint8_t(1), uint8_t(0), uint8_t(2)}) {
        atomicStore(state->common_settings.display_mode, uint8_t(0));
        state->spectrum_settings.paneLayout = layout;
        record.ssidScanMode = false;
        record.step = 1;
        state->powerRunState = 1;
        state->replayPaused = 1;
        state->fromAtStart = state->toAtEnd = state->atAtEnd = false;
        state->waterfallSpan = 60000;
        state->recordedStart = now - 3600000;
        state->replayFrom = now - 1000;
        state->gestureActive = true;
        now += 5000;
        tap(bar()->switchButton());
        EXPECT_EQ(atomicLoad(state->common_settings.display_mode), 1);
        for (int64_t stamp : {state->recordedStart.load(), state->recordedEnd.load(), state->replayPosition.load(),
                              state->replayFrom.load(), state->replayTo.load()})
            EXPECT_EQ(stamp, now);
        EXPECT_TRUE(state->fromAtStart && state->toAtEnd && state->atAtEnd);
        EXPECT_EQ(state->waterfallSpan.load(), 300000);
        EXPECT_EQ(state->powerRunState.load(), 0);
        EXPECT_EQ(state->replayPaused.load(), 0);
        EXPECT_FALSE(state->replayMode.load());
        EXPECT_FALSE(state->gestureActive.load());
        EXPECT_TRUE(scene->needsDataReload());
        EXPECT_EQ(record.step.load(), 16);
        EXPECT_EQ(record.ssidScanMode.load(), layout != 1) << int(layout);
    }

    // Without an accessory the power view has no refusal either.
    state->accessoryConnected = false;
    state->hardwareInfo = HardwareInfo();
    step(kFrame);
    tap(bar()->switchButton());
    EXPECT_EQ(atomicLoad(state->common_settings.display_mode), 0);
    tap(bar()->switchButton());
    EXPECT_EQ(atomicLoad(state->common_settings.display_mode), 1);
    EXPECT_TRUE(alerts().empty());
}

TEST_F(MenuBarTest, WithTheReplayBarShownTheSwitchOpensTheHistoryMenu)
{
    recordMenus();
    bar()->showReplayBar(false);
    state->replayMode = true; // no refusal for the capture button
    tap(bar()->switchButton());
    EXPECT_EQ(opened, std::vector<int>{MenuType::History});
    EXPECT_TRUE(bar()->switchButton()->isHighlighted());
    EXPECT_EQ(atomicLoad(state->common_settings.display_mode), 1);
    EXPECT_TRUE(alerts().empty());
    closeMenus();
    EXPECT_FALSE(bar()->switchButton()->isHighlighted());
}

TEST_F(MenuBarTest, TheStatusButtonShowsTheHardwareOnlyWhenConnected)
{
    tap(bar()->statusButton());
    EXPECT_TRUE(alerts().empty());
    EXPECT_EQ(actionsCounted(), 0);
    state->accessoryConnected = true;
    step(kFrame);
    tap(bar()->statusButton());
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0]->getTitle(), "Hardware Info:");
    EXPECT_EQ(alerts()[0]->getMessage().rfind("App Version: ", 0), 0u);
    EXPECT_EQ(actionsCounted(), 1);
}

TEST_F(MenuBarTest, ThePowerViewsRunButtonPausesRunsAndArmsSingleShots)
{
    auto& record = delegate->record();
    setPowerView();
    ui::Button* run = bar()->pauseButton();
    auto press = [&](float seconds) {
        pressAt(centreOf(run));
        this->run(seconds);
        releaseAt(centreOf(run));
    };
    auto singleShots = [&] { return state->usageCounters.value(UsageCounters::SingleShot); };

    press(0.1f);
    EXPECT_EQ(state->powerRunState.load(), 1);
    EXPECT_EQ(record.step.load(), 16) << "streaming stopped";
    EXPECT_FALSE(record.requestPending.load());
    EXPECT_EQ(normalImage(run), "PlayIconUnselected.png");
    press(0.1f);
    EXPECT_EQ(state->powerRunState.load(), 0);
    EXPECT_EQ(record.step.load(), 13) << "resumed as it was";

    // Held for a second: single shot, armed on release.
    pressAt(centreOf(run));
    this->run(1.05f);
    EXPECT_EQ(state->powerRunState.load(), 2);
    EXPECT_EQ(normalImage(run), "SingleShotIconUnselected.png");
    EXPECT_EQ(singleShots(), 1);
    releaseAt(centreOf(run));
    EXPECT_EQ(record.step.load(), 7) << "settings sent again: one acquisition";
    EXPECT_FALSE(run->isHighlighted());

    // Each short press re-arms and counts; a hold goes back to running.
    record.step = 1;
    state->powerRunState = 3;
    press(0.1f);
    EXPECT_EQ(state->powerRunState.load(), 2);
    EXPECT_EQ(record.step.load(), 7);
    EXPECT_EQ(singleShots(), 2);
    press(1.05f);
    EXPECT_EQ(state->powerRunState.load(), 0);
    EXPECT_EQ(record.step.load(), 13);
    EXPECT_EQ(singleShots(), 2);
    EXPECT_EQ(actionsCounted(), 5);
}

TEST_F(MenuBarTest, TheRunButtonSlidesTheReplayBarInTheSpectrumView)
{
    MenuBar* b = bar();
    const float shown = b->flyButtonWidth();
    const float hidden = shown + b->menuGroup()->getContentSize().width;
    ASSERT_EQ(b->replayGroup()->getPositionX(), hidden);
    const Vec2 handle = centreOf(b->pauseButton());

    // A slow drag left past the middle shows the replay bar.
    drag(handle, handle + Vec2(-500, 0), 400);
    EXPECT_FLOAT_EQ(b->replayGroup()->getPositionX(), hidden - 500) << "follows the finger";
    run(0.3f);
    EXPECT_FLOAT_EQ(b->replayGroup()->getPositionX(), shown);
    EXPECT_TRUE(b->isReplayBarShown());
    EXPECT_EQ(b->replayHolder()->getOpacity(), 255);
    EXPECT_EQ(b->menuGroup()->getOpacity(), 0);
    EXPECT_EQ(normalImage(b->switchButton()), "CaptureUnselected.png");

    // A tap hints and stays.
    const Vec2 atShown = centreOf(b->pauseButton());
    pressAt(atShown);
    releaseAt(atShown);
    run(0.3f);
    EXPECT_GT(b->replayGroup()->getPositionX(), shown);
    run(0.8f);
    EXPECT_FLOAT_EQ(b->replayGroup()->getPositionX(), shown);
    EXPECT_TRUE(b->isReplayBarShown());

    // A flick to the right hides it.
    drag(atShown, atShown + Vec2(40, 0), 100);
    run(0.3f);
    EXPECT_FLOAT_EQ(b->replayGroup()->getPositionX(), hidden);
    EXPECT_EQ(b->menuGroup()->getOpacity(), 255);
    EXPECT_TRUE(b->modeButton()->isEnabled());
    // A flick to the left shows it; the drag fades the two sides.
    pressAt(handle);
    now += 50;
    menutest::moveTo(handle + Vec2(-300, 0));
    const float travel = hidden - shown;
    EXPECT_EQ(b->menuGroup()->getOpacity(), static_cast<uint8_t>((travel - 300) / travel * 255));
    EXPECT_EQ(b->replayHolder()->getOpacity(), static_cast<uint8_t>(300 / travel * 255));
    releaseAt(handle + Vec2(-300, 0));
    run(0.3f);
    EXPECT_TRUE(b->isReplayBarShown());

    // While the bar itself slides, the run button takes no press.
    b->collapse(true);
    step(kFrame);
    drag(centreOf(b->pauseButton()), centreOf(b->pauseButton()) + Vec2(400, 0), 400);
    run(0.3f);
    EXPECT_TRUE(b->isReplayBarShown());
    EXPECT_EQ(actionsCounted(), 4) << "every release counts, a tap too";
}

TEST_F(MenuBarTest, AResizeBuildsANewBarCollapsedWhenTheOldOneWasNotOut)
{
    // Held here so that the new bar cannot be allocated where the old one was.
    MenuBar* old = bar();
    old->retain();
    resizeTo(1200, 800);
    ASSERT_NE(bar(), old);
    EXPECT_EQ(old->getParent(), nullptr) << "the old bar left the scene";
    old->release();
    EXPECT_EQ(bar()->getContentSize(), Size(1200, 75));
    EXPECT_FLOAT_EQ(bar()->expandedPercent(), 100);
    bar()->collapse(false);
    resizeTo(1000, 700);
    EXPECT_FLOAT_EQ(bar()->getPositionX(), 1000 - bar()->flyButtonWidth());
    EXPECT_FLOAT_EQ(bar()->expandedPercent(), 0);
    // The scene's exit takes the bar away.
    director->end();
    EXPECT_EQ(controller->menuBar(), nullptr);
    EXPECT_EQ(controller->scene(), nullptr);
}

} // namespace
