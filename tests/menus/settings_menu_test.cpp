// The settings menu: its element, persistence and title rules on their own,
// then on a running main scene (fake clock, a real accessory delegate with
// its worker stopped) its rows by view and replay state, the graticule,
// alert and persistence controls, the data-log buttons, and the loading,
// resetting and saving of configurations with what each asks of the
// accessory, on the key-value store of the test's temporary folder.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>

#include "AccessoryCommunicationDelegate.h"
#include "AppState.h"
#include "DataLogPickerViewMenu.h"
#include "FileMenuSupport.h"
#include "Localization.h"
#include "MainScene.h"
#include "MenuBar.h"
#include "MenuController.h"
#include "RetryLock.h"
#include "SettingsAutosave.h"
#include "SettingsMenu.h"
#include "SpectrumMenuFixture.h"
#include "ThreadHold.h"

using namespace cocos2d;

namespace {

// Every test reads and writes its settings through the AppState that getInstance returns. A test
// that changes a value other tests rely on, such as replayMode or persistenceSeconds, sets it back
// before it ends.
AppState& app()
{
    return *AppState::getInstance();
}

// Adds a menu clock to the spectrum-menu fixture that reads the fixture's own `now`. Fade-ins and
// timestamps then follow the test's time instead of the wall clock.
class SettingsMenuTest : public menutest::SpectrumMenuFixture {
protected:
    void SetUp() override
    {
        SpectrumMenuFixture::SetUp();
        // The lambda captures `this`, so TearDown must remove the clock before the fixture goes
        // away. Otherwise the controller would call into a destroyed fixture.
        MenuController::getInstance()->setClock([this] { return now; });
    }
    void TearDown() override
    {
        // Removes the clock first, while the fixture still exists.
        MenuController::getInstance()->setClock(nullptr);
        // The data-log test leaves the state at 3. Zeroing it here means no later test starts with
        // a log in progress.
        app().dataLogState = 0;
        SpectrumMenuFixture::TearDown();
    }

    // From the bar's Settings button.
    SettingsMenu* openSettings()
    {
        // Taps the bar's button the way a user would, so the bar's own handling runs as well,
        // including its usage count.
        tap(controller->menuBar()->settingsButton());
        // Runs the scene for 0.6 s so the menu has finished opening before its widgets are used.
        run(0.6f);
        // Yields null when the top menu is something other than the settings menu, which each
        // caller asserts against.
        return dynamic_cast<SettingsMenu*>(controller->topMenu());
    }

    // Something in every kind of captured data.
    void fillCapturedData()
    {
        // Four levels in the 2.4 GHz sweep store at `now`, and one power-history entry. Every
        // clear the tests check therefore has something to remove.
        AppState& state = app();
        // Both locks are taken in the same order, sweep then power, as in capturedDataEmpty.
        RetryLock sweep(state.sweepMutex);
        RetryLock power(state.powerMutex);
        const float levels[4] = {-50, -60, -70, -80};
        state.sweepStore2_4GHz.append(levels, 4, now);
        state.powerHistory.history.push_back({-10.0f, -11.0f});
    }
    bool capturedDataEmpty()
    {
        AppState& state = app();
        RetryLock sweep(state.sweepMutex);
        RetryLock power(state.powerMutex);
        // Holds only when both stores are empty. After fillCapturedData, a pass shows that both
        // were wiped, not just one.
        return state.sweepStore2_4GHz.empty() && state.powerHistory.history.empty();
    }
    // The timeline somewhere in the past, with a replay under way.
    void moveTimelineAway()
    {
        // Every stamp lies before `now`: start 90 s back, end 1 s back, position 5 s back, replay
        // range from 80 s to 2 s back. The span, run state and pause flag also differ from what
        // expectTimelineAtNow wants, so each field it checks shows a reset.
        AppState& state = app();
        state.recordedStart = now - 90000;
        state.recordedEnd = now - 1000;
        state.replayPosition = now - 5000;
        state.replayFrom = now - 80000;
        state.replayTo = now - 2000;
        state.fromAtStart = state.toAtEnd = state.atAtEnd = false;
        state.waterfallSpan = 60000;
        state.powerRunState = 1;
        state.replayPaused = 1;
    }
    void expectTimelineAtNow()
    {
        // Expects all five stamps to be `now`, the three at-end flags set, a 300000 span, run
        // state 0, no pause and replay off.
        AppState& state = app();
        for (int64_t stamp : {state.recordedStart.load(), state.recordedEnd.load(), state.replayPosition.load(),
                              state.replayFrom.load(), state.replayTo.load()})
            EXPECT_EQ(stamp, now);
        EXPECT_TRUE(state.fromAtStart && state.toAtEnd && state.atAtEnd);
        EXPECT_EQ(state.waterfallSpan.load(), 300000);
        EXPECT_EQ(state.powerRunState.load(), 0);
        EXPECT_EQ(state.replayPaused.load(), 0);
        EXPECT_FALSE(state.replayMode.load());
    }
    // The accessory delegate's record of what was asked of it: the step, pending request, resend
    // and clear flags, scan mode and discovery.
    AccessoryCommunicationDelegate::Record& record() { return delegate->record(); }
};

} // namespace

// --- rules ---------------------------------------------------------------------

TEST(SettingsMenuRules, GraticuleAndAlertElements)
{
    using S = SettingsMenu;
    // Index 0 is the all-element, whose mask 31 is the union of the five single bits at indices 1
    // to 5.
    const int32_t masks[] = {31, 1, 2, 4, 8, 16};
    for (int i = 0; i < S::kGraticuleElements; ++i)
        EXPECT_EQ(S::graticuleMaskForIndex(i), masks[i]) << i;
    // Indices outside 0 to 5 have no mask.
    EXPECT_EQ(S::graticuleMaskForIndex(6), 0);
    EXPECT_EQ(S::graticuleMaskForIndex(-1), 0);
    // The alerts' all-element is 3, the union of bits 1 and 2. Index 3 is past the end.
    EXPECT_EQ(S::alertsMaskForIndex(0), 3);
    EXPECT_EQ(S::alertsMaskForIndex(2), 2);
    EXPECT_EQ(S::alertsMaskForIndex(3), 0);

    // The all-element: four of five on turns all on, all on turns all off.
    EXPECT_EQ(S::toggledGraticule(31 & ~8, 31), 31);
    // All five on, so the all-element turns every one off.
    EXPECT_EQ(S::toggledGraticule(31, 31), 0);
    // None on: the all-element turns all of them on.
    EXPECT_EQ(S::toggledGraticule(0, 31), 31);
    // A single element flips its bit only.
    EXPECT_EQ(S::toggledGraticule(31, 4), 27);
    // 27 is 31 without bit 4, so toggling 4 restores it.
    EXPECT_EQ(S::toggledGraticule(27, 4), 31);
    // Alerts follow the same rule: 1 is not all on, so the all-element gives 3. From 3 it gives 0.
    // The single element 2 clears only its bit, leaving 1.
    EXPECT_EQ(S::toggledAlerts(1, 3), 3);
    EXPECT_EQ(S::toggledAlerts(3, 3), 0);
    EXPECT_EQ(S::toggledAlerts(3, 2), 1);

    // Shown on: the all-element only when all are, a single one by its bit.
    EXPECT_FALSE(S::elementOn(30, 31, 31));
    // elementOn(value, element, all). 30 lacks bit 1, so the all-element is off. 29 (binary 11101)
    // lacks bit 2. Element 0 is never on, even when everything is.
    EXPECT_TRUE(S::elementOn(31, 31, 31));
    EXPECT_TRUE(S::elementOn(2, 2, 31));
    EXPECT_FALSE(S::elementOn(29, 2, 31));
    EXPECT_FALSE(S::elementOn(31, 0, 31));

    EXPECT_EQ(S::graticuleText(8), localizedString("SETTINGS_GRATICULE_MAJOR_GRID"));
    EXPECT_EQ(S::graticuleText(31), localizedString("SETTINGS_GRATICULE_ALL"));
    EXPECT_EQ(S::alertsText(2), localizedString("SETTINGS_ALERTS_ON_DISCONNECT"));
    // 3 names two elements, neither a single one nor all, so it has no title.
    EXPECT_EQ(S::graticuleText(3), "");
}

// Percent p maps linearly to 0.1 + p × 19.9 / 100 seconds, clamped at 0 and 100. For example, 50
// gives 0.1 + 9.95 = 10.05.
TEST(SettingsMenuRules, PersistenceSliderAndLabel)
{
    using S = SettingsMenu;
    EXPECT_FLOAT_EQ(S::persistenceForPercent(0), 0.1f);
    EXPECT_FLOAT_EQ(S::persistenceForPercent(100), 20.0f);
    EXPECT_NEAR(S::persistenceForPercent(50), 10.05f, 1e-4f);
    EXPECT_FLOAT_EQ(S::persistenceForPercent(-5), 0.1f);
    EXPECT_FLOAT_EQ(S::persistenceForPercent(101), 20.0f);

    // A stored value is outside input: clamped as a float, NaN at 0. The
    // factor is a hair under 100 / 19.9, so the ends of the range and the
    // middle read one below the position that set them.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Reading back subtracts 0.1 and scales by the factor, and the result is cut to an integer.
    // For 2.0 s, 1.9 × ~5.025 ≈ 9.55, which reads as 9. Values below 0.1 s, negative ones and NaN
    // read 0. Anything past 20 s, up to infinity, reads 100.
    const std::pair<float, int> positions[] = {{2.0f, 9},    {0.1f, 0},  {20.0f, 99}, {20.1f, 100}, {0.0f, 0},
                                               {-3e38f, 0}, {3e38f, 100}, {inf, 100}, {-inf, 0},   {nan, 0},
                                               {10.05f, 49}};
    for (const auto& [seconds, percent] : positions)
        EXPECT_EQ(S::percentForPersistence(seconds), percent) << seconds;

    // One decimal place and an "s". NaN shows "--" rather than a number.
    EXPECT_EQ(S::persistenceText(2.0f), "2.0s");
    EXPECT_EQ(S::persistenceText(0.1f), "0.1s");
    EXPECT_EQ(S::persistenceText(20.0f), "20.0s");
    EXPECT_EQ(S::persistenceText(nan), "--");
}

// --- on the scene ----------------------------------------------------------------

TEST_F(SettingsMenuTest, RowsFollowTheViewAndTheReplayAtOpening)
{
    // One opening of the menu: the view, the replay flag, and which optional rows are expected.
    struct Case {
        const char* name;
        uint8_t displayMode;
        bool replaying;
        bool persistence;
        bool configurations;
    };
    // Persistence appears only in the power view. The configuration rows are missing only while
    // the spectrum view replays; the power view keeps them even with the flag set.
    const Case cases[] = {
        {"spectrum view", 1, false, false, true},
        {"spectrum view replaying", 1, true, false, false},
        {"power view", 0, false, true, true},
        {"power view with the replay flag", 0, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app().common_settings.display_mode = c.displayMode;
        app().replayMode = c.replaying;
        SettingsMenu* menu = openSettings();
        ASSERT_NE(menu, nullptr);
        const SettingsMenu::Widgets& w = menu->widgets();
        EXPECT_EQ(w.persistence.row != nullptr, c.persistence);
        EXPECT_EQ(w.resetRow != nullptr, c.configurations);
        for (const auto& configuration : w.configurations)
            EXPECT_EQ(configuration.row != nullptr, c.configurations);
        // Eight rows always, one more for persistence and four for the configurations. For
        // example, the spectrum view while replaying has 8, and the power view has 8 + 1 + 4 = 13.
        EXPECT_EQ(menu->rows().size(), 8u + (c.persistence ? 1 : 0) + (c.configurations ? 4 : 0));
        // Every row fits inside the menu's padding.
        for (Node* row : menu->rows()) {
            // The rightmost edge among a row's widgets must stay inside the 10-point padding, with
            // half a point allowed for rounding.
            float right = 0;
            for (Node* widget : row->getChildren())
                right = std::max(right, widget->getBoundingBox().getMaxX());
            EXPECT_LE(right, menu->getContentSize().width - 10.0f + 0.5f);
        }
        // Closing lets the next case open a menu built for its own view and replay state.
        closeMenus();
    }
    // The replay flag is restored because the AppState outlives this test.
    app().replayMode = false;
}

TEST_F(SettingsMenuTest, GraticuleAndAlertRowsStepAndToggleByClicks)
{
    // 15 is every element but the minor grid (16). Four of five are on, so the all-element's title
    // shows, not highlighted.
    app().graticule = 31 & ~16;
    SettingsMenu* menu = openSettings();
    ASSERT_NE(menu, nullptr);
    const SettingsMenu::Widgets& w = menu->widgets();
    EXPECT_EQ(w.graticuleButton->getTitleText(), localizedString("SETTINGS_GRATICULE_ALL"));
    EXPECT_FALSE(w.graticuleButton->isHighlighted()) << "four of five";

    // From four on, the first tap turns all on and the second all off.
    tap(w.graticuleButton);
    EXPECT_EQ(app().graticule, 31);
    EXPECT_TRUE(w.graticuleButton->isHighlighted());
    tap(w.graticuleButton);
    EXPECT_EQ(app().graticule, 0);
    EXPECT_FALSE(w.graticuleButton->isHighlighted());

    // "<" from the all-element wraps to the minor grid; ">" walks on.
    tap(w.graticulePrevious);
    EXPECT_EQ(menu->graticuleIndex(), 5);
    EXPECT_EQ(w.graticuleButton->getTitleText(), localizedString("SETTINGS_GRATICULE_MINOR_GRID"));
    // Two steps of ">" go 5 → 0 → 1.
    tap(w.graticuleNext);
    tap(w.graticuleNext);
    EXPECT_EQ(menu->graticuleIndex(), 1);
    // Index 1 is mask 1, so from 0 the tap sets only that bit.
    tap(w.graticuleButton);
    EXPECT_EQ(app().graticule, 1);
    EXPECT_TRUE(w.graticuleButton->isHighlighted());

    // From the all-element, ">" reaches index 1, whose bit 1 is not in 2, so its title is not
    // highlighted. The tap then gives 2 | 1 = 3.
    app().alerts = 2;
    tap(w.alertsNext);
    EXPECT_EQ(w.alertsButton->getTitleText(), localizedString("SETTINGS_ALERTS_ON_STARTUP"));
    EXPECT_FALSE(w.alertsButton->isHighlighted());
    tap(w.alertsButton);
    EXPECT_EQ(app().alerts, 3);
    // Back at the all-element with both bits on, so it shows highlighted. Its tap then clears
    // both.
    tap(w.alertsPrevious);
    EXPECT_EQ(menu->alertsIndex(), 0);
    EXPECT_TRUE(w.alertsButton->isHighlighted());
    tap(w.alertsButton);
    // Six graticule taps, four alert taps and the bar's one make the eleven counted next.
    EXPECT_EQ(app().alerts, 0);

    // Each press counted once, the bar's too.
    EXPECT_EQ(app().usageCounters.value(UsageCounters::SettingsChange), 11);
    closeMenus();

    // Both rows start at their all-element each time the menu opens.
    menu = openSettings();
    // The graticule was left at index 1, yet a new menu starts at 0.
    EXPECT_EQ(menu->graticuleIndex(), 0);
    EXPECT_EQ(menu->alertsIndex(), 0);
}

TEST_F(SettingsMenuTest, PersistenceSliderInThePowerView)
{
    // The power view is needed for the persistence row. 2.0 s puts the slider at 9 by the rule
    // above.
    app().common_settings.display_mode = 0;
    app().power_setting.persistenceSeconds = 2.0f;
    SettingsMenu* menu = openSettings();
    ASSERT_NE(menu, nullptr);
    const MenuLayer::SliderRow& row = menu->widgets().persistence;
    ASSERT_NE(row.slider, nullptr);
    EXPECT_EQ(row.slider->getPercent(), 9);
    EXPECT_EQ(row.value->getString(), "2.0s");
    EXPECT_FLOAT_EQ(app().power_setting.persistenceSeconds, 2.0f) << "opening writes nothing back";

    // Slider moves do not count as settings changes; the count is checked to be unchanged after
    // three events.
    const uint16_t changes = app().usageCounters.value(UsageCounters::SettingsChange);
    row.slider->setPercent(100);
    menu->onPersistenceSlider(row.slider, ui::Slider::EventType::ON_PERCENTAGE_CHANGED);
    EXPECT_FLOAT_EQ(app().power_setting.persistenceSeconds, 20.0f);
    EXPECT_EQ(row.value->getString(), "20.0s");
    row.slider->setPercent(0);
    // The event names a different slider, so it is ignored even though the row's slider already
    // sits at 0.
    menu->onPersistenceSlider(ui::Slider::create(), ui::Slider::EventType::ON_PERCENTAGE_CHANGED);
    EXPECT_FLOAT_EQ(app().power_setting.persistenceSeconds, 20.0f) << "another slider's event";
    menu->onPersistenceSlider(row.slider, ui::Slider::EventType::ON_PERCENTAGE_CHANGED);
    EXPECT_FLOAT_EQ(app().power_setting.persistenceSeconds, 0.1f);
    EXPECT_EQ(app().usageCounters.value(UsageCounters::SettingsChange), changes);

    // A NaN written from outside must show the slider at 0 and "--" once refreshed, not a garbage
    // position.
    app().power_setting.persistenceSeconds = std::numeric_limits<float>::quiet_NaN();
    refreshNow(menu);
    EXPECT_EQ(row.slider->getPercent(), 0);
    EXPECT_EQ(row.value->getString(), "--");
    // Restored for later tests, since the AppState is shared.
    app().power_setting.persistenceSeconds = 2.0f;
}

TEST_F(SettingsMenuTest, DataLogButtonsNeedAnAccessory)
{
    SettingsMenu* menu = openSettings();
    ASSERT_NE(menu, nullptr);
    const SettingsMenu::Widgets& w = menu->widgets();
    // With no accessory both buttons are disabled, and tapping start changes nothing.
    EXPECT_FALSE(w.dataLogStartButton->isEnabled());
    EXPECT_FALSE(w.dataLogStopButton->isEnabled());
    tap(w.dataLogStartButton);
    EXPECT_EQ(app().dataLogState.load(), 0);

    app().accessoryConnected = true;
    // The buttons follow the connection only once the menu refreshes.
    refreshNow(menu);
    EXPECT_TRUE(w.dataLogStartButton->isEnabled());
    EXPECT_FALSE(w.dataLogStopButton->isEnabled());
    tap(w.dataLogStartButton);
    // Start sets the state to 1, swaps which button is enabled, and counts one data-log start.
    EXPECT_EQ(app().dataLogState.load(), 1);
    EXPECT_FALSE(w.dataLogStartButton->isEnabled());
    EXPECT_TRUE(w.dataLogStopButton->isEnabled());
    EXPECT_EQ(app().usageCounters.value(UsageCounters::DataLogStart), 1);

    // The parser took it up; the stop then asks it to close the file.
    app().dataLogState = 2;
    // At state 2, start stays disabled. Stop moves the state to 3 and enables start again.
    refreshNow(menu);
    EXPECT_FALSE(w.dataLogStartButton->isEnabled());
    tap(w.dataLogStopButton);
    EXPECT_EQ(app().dataLogState.load(), 3);
    EXPECT_TRUE(w.dataLogStartButton->isEnabled());
    EXPECT_FALSE(w.dataLogStopButton->isEnabled());
}

TEST_F(SettingsMenuTest, ManageFilesOpensTheFileManagerOverTheMenu)
{
    SettingsMenu* menu = openSettings();
    ASSERT_NE(menu, nullptr);
    tap(menu->widgets().manageFilesButton);
    run(0.6f);
    // The file manager is pushed over the settings menu, which stays below it as the second entry.
    ASSERT_EQ(controller->menus().size(), 2u);
    EXPECT_NE(dynamic_cast<DataLogPickerViewMenu*>(controller->topMenu()), nullptr);
    // After a pop and two frames the settings menu is on top again.
    controller->popMenu(false);
    step(1.0f / 60.0f, 2);
    EXPECT_EQ(controller->topMenu(), menu);
}

TEST_F(SettingsMenuTest, LoadInTheSpectrumViewRestartsTheViewAndRearmsTheAccessory)
{
    // Slot 2 is saved with these values. The reset and the waterfall layout then make the current
    // settings differ, so the load has something to change.
    app().accessoryConnected = true;
    // Slot 2: the real-time view with zoom, the 5 GHz band, dots.
    app().spectrum_settings.paneLayout = 0;
    app().spectrum_settings.band = 1;
    app().spectrum_settings.autoScale = true;
    app().common_settings.traceStyle = 1;
    app().graticule = 5;
    ASSERT_TRUE(app().saveConfiguration(2));
    app().resetSettings();
    app().spectrum_settings.paneLayout = 1;
    // Sets the displayed range for band index 2, −95 to −15 dBm.
    setHardware([](HardwareInfo& h) { h.displayRange[2] = {-95.0f, -15.0f}; }); // 5 GHz

    SettingsMenu* menu = openSettings();
    ASSERT_NE(menu, nullptr);
    fillCapturedData();
    moveTimelineAway();
    app().replayMode = false;
    // configurations[i] stands for slot i + 1, so index 1 loads slot 2.
    tap(menu->widgets().configurations[1].loadButton);

    EXPECT_EQ(app().spectrum_settings.paneLayout, 0);
    EXPECT_EQ(app().spectrum_settings.band, 1);
    EXPECT_EQ(app().graticule, 5);
    EXPECT_TRUE(menu->widgets().dotsButton->isHighlighted()) << "refreshed at once";
    // In the spectrum view a load empties the captured data and brings the timeline to `now`.
    EXPECT_TRUE(capturedDataEmpty());
    expectTimelineAtNow();
    EXPECT_TRUE(scene->needsDataReload());
    // The zoomed range of the new band: its bottom up to the threshold.
    EXPECT_FLOAT_EQ(app().visibleRangeBottom, -95.0f);
    // The zoomed top is a quarter of the way up from the bottom: 0.25 × −15 + 0.75 × −95 = −75.
    EXPECT_FLOAT_EQ(app().visibleRangeTop, 0.25f * -15.0f + 0.75f * -95.0f);
    // Settings again, with a scan (not the waterfall alone), history cleared.
    EXPECT_EQ(record().step.load(), 16);
    // The settings are resent and the history cleared, including access points, with a scan
    // because the view is not the waterfall alone.
    EXPECT_TRUE(record().requestPending && record().resendSettings && record().clearHistory);
    EXPECT_FALSE(record().clearKeepsAccessPoints);
    EXPECT_TRUE(record().ssidScanMode);
    EXPECT_EQ(app().usageCounters.value(UsageCounters::ConfigurationLoad), 1);
}

TEST_F(SettingsMenuTest, LoadInTheWaterfallClosesTheAccessPointTable)
{
    app().accessoryConnected = true;
    // Slot 1 holds the waterfall layout, and loading it closes an open access-point table.
    app().spectrum_settings.paneLayout = 1;
    ASSERT_TRUE(app().saveConfiguration(1));
    scene->openSSIDTable();
    ASSERT_TRUE(scene->isSSIDTableOpen());
    SettingsMenu* menu = openSettings();
    ASSERT_NE(menu, nullptr);
    tap(menu->widgets().configurations[0].loadButton);
    EXPECT_FALSE(scene->isSSIDTableOpen());
    EXPECT_EQ(record().step.load(), 16);
    EXPECT_FALSE(record().ssidScanMode) << "the waterfall alone: no scan";
}

TEST_F(SettingsMenuTest, LoadAndResetInThePowerViewRearmTheAccessoryButKeepTheTimeline)
{
    for (const bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "reset" : "load");
        // Each pass saves slot 3 at 7 s and then sets 4 s, so the load is visible in the value.
        // resetRequestRecord clears what the previous pass asked of the accessory.
        app().accessoryConnected = true;
        app().resetSettings();
        app().common_settings.display_mode = 0;
        app().spectrum_settings.paneLayout = 1;
        app().power_setting.persistenceSeconds = 7.0f;
        ASSERT_TRUE(app().saveConfiguration(3));
        app().power_setting.persistenceSeconds = 4.0f;
        resetRequestRecord();

        SettingsMenu* menu = openSettings();
        ASSERT_NE(menu, nullptr);
        fillCapturedData();
        moveTimelineAway();
        // The recorded start and the visible top are noted so that the power view can be shown to
        // keep both.
        const int64_t recordedStart = app().recordedStart;
        app().visibleRangeTop = -33.0f;
        if (reset)
            tap(menu->widgets().resetButton);
        else
            tap(menu->widgets().configurations[2].loadButton);

        if (reset) {
            // A reset brings the default 2.0 s and switches to the spectrum view.
            EXPECT_FLOAT_EQ(app().power_setting.persistenceSeconds, 2.0f);
            EXPECT_NE(app().common_settings.display_mode, 0) << "the defaults show the spectrum";
        } else {
            EXPECT_FLOAT_EQ(app().power_setting.persistenceSeconds, 7.0f);
            EXPECT_EQ(menu->widgets().persistence.value->getString(), "7.0s");
            EXPECT_TRUE(capturedDataEmpty());
            // Unlike a spectrum-view load, the captured data is cleared but the timeline and
            // visible range stay.
            EXPECT_EQ(app().recordedStart.load(), recordedStart) << "the power view keeps its timeline";
            EXPECT_FLOAT_EQ(app().visibleRangeTop, -33.0f);
            // The device gets the new trigger and scales too.
            EXPECT_EQ(record().step.load(), 16);
            EXPECT_TRUE(record().clearHistory);
        }
        closeMenus();
    }
}

TEST_F(SettingsMenuTest, ALoadOrResetThatChangesTheViewRebuildsTheBarsButtons)
{
    MenuBar* bar = controller->menuBar();
    const std::string power = localizedString("MENU_BAR_POWER_BUTTON");
    const std::string spectrum = localizedString("MENU_BAR_SPECTRUM_BUTTON");
    // The power view through the bar's switch; slot 1 saved there.
    tap(bar->switchButton());
    run(0.1f);
    ASSERT_EQ(bar->modeButton()->getTitleText(), power);
    SettingsMenu* menu = openSettings();
    ASSERT_NE(menu, nullptr);
    tap(menu->widgets().configurations[0].saveButton);

    // The defaults show the spectrum, and the bar its buttons.
    tap(menu->widgets().resetButton);
    run(0.1f);
    ASSERT_TRUE(app().isSpectrumMode());
    EXPECT_EQ(bar->modeButton()->getTitleText(), spectrum);
    // In the spectrum view the trigger button has no title.
    EXPECT_EQ(bar->triggerButton()->getTitleText(), "");

    // Slot 1 brings the power view back, and its buttons.
    tap(menu->widgets().configurations[0].loadButton);
    run(0.1f);
    ASSERT_FALSE(app().isSpectrumMode());
    EXPECT_EQ(bar->modeButton()->getTitleText(), power);
    // The power view restored from slot 1 brings its trigger title back.
    EXPECT_EQ(bar->triggerButton()->getTitleText(), localizedString("MENU_BAR_TRIGGER_BUTTON"));
}

TEST_F(SettingsMenuTest, ALoadThatChangesTheDemoRestartsItsDiscovery)
{
    // No accessory: the demo replays model 6, signal 1.
    app().demo.demoModel = 3;
    app().demo.demoSignal = 5;
    ASSERT_TRUE(app().saveConfiguration(1));
    app().demo.demoModel = 6;
    app().demo.demoSignal = 1;
    record().discovered = true;

    SettingsMenu* menu = openSettings();
    ASSERT_NE(menu, nullptr);
    tap(menu->widgets().configurations[0].loadButton);
    EXPECT_EQ(app().demo.demoModel, 3);
    // A changed demo restarts discovery: step 0, nothing discovered and no request pending.
    EXPECT_EQ(record().step.load(), 0);
    EXPECT_FALSE(record().discovered);
    EXPECT_FALSE(record().requestPending);

    // The same demo again: the settings go out instead.
    resetRequestRecord();
    // The demo now matches slot 1, so the load sends the settings instead.
    tap(menu->widgets().configurations[0].loadButton);
    EXPECT_EQ(record().step.load(), 16);
    EXPECT_TRUE(record().requestPending);
}

TEST_F(SettingsMenuTest, SaveStoresTheSlotAndClearsTheTracesOnly)
{
    // Runs once in each view. The accessory is connected and its record cleared so a save can be
    // shown to send nothing.
    for (const uint8_t view : {uint8_t(1), uint8_t(0)}) {
        SCOPED_TRACE(view ? "spectrum view" : "power view");
        app().resetSettings();
        app().common_settings.display_mode = view;
        app().accessoryConnected = true;
        resetRequestRecord();
        SettingsMenu* menu = openSettings();
        ASSERT_NE(menu, nullptr);
        app().graticule = 6;
        app().alerts = 2;
        fillCapturedData();
        moveTimelineAway();
        const int64_t recordedStart = app().recordedStart;
        tap(menu->widgets().configurations[1].saveButton);

        // A save clears the traces but leaves the timeline where it was.
        EXPECT_TRUE(capturedDataEmpty());
        EXPECT_EQ(app().recordedStart.load(), recordedStart);
        EXPECT_EQ(record().step.load(), 15) << "nothing goes to the accessory";
        EXPECT_FALSE(record().requestPending);
        // What was saved comes back.
        app().resetSettings();
        // Slot 2, saved through configurations[1], returns the graticule, alerts and view.
        ASSERT_TRUE(app().loadConfiguration(2));
        EXPECT_EQ(app().graticule, 6);
        EXPECT_EQ(app().alerts, 2);
        EXPECT_EQ(app().common_settings.display_mode, view);
        closeMenus();
    }
    // One save in each of the two passes.
    EXPECT_EQ(app().usageCounters.value(UsageCounters::ConfigurationSave), 2);
}

// Saving a configuration has the settings file written on the settings
// autosave's thread. While that write is held there (a slow disk, or an
// autosave's write before it), the frames and the menu go on: the slot
// loads back at once, a reset resets, and the file on the disk is as it
// was. Once the write is let go, and the autosave stopped as the program's
// close stops it, the file holds the slot.
TEST_F(SettingsMenuTest, ASavedConfigurationIsWrittenBesideTheFrames)
{
    // The hook runs on the autosave's thread right before it writes, and holding it there stalls
    // that write.
    SettingsAutosave autosave(app());
    ThreadHold write;
    autosave.setBeforeWrite([&write] { write.hold(); });
    autosave.start();
    SettingsMenu* menu = openSettings();
    ASSERT_NE(menu, nullptr);
    const std::string path = UserDefault::getXMLFilePath();
    const std::string before = menutest::readFile(path);
    app().graticule = 6;
    tap(menu->widgets().configurations[1].saveButton);
    // The save hands the file to the autosave's thread, not the main one.
    ASSERT_TRUE(write.reached()) << "the file was not handed to the autosave's thread";
    EXPECT_NE(write.holder(), std::this_thread::get_id());
    run(0.6f);
    // After 0.6 s of frames the file is unchanged, so the main thread did not write it.
    EXPECT_EQ(menutest::readFile(path), before) << "the main thread wrote the file";

    app().graticule = 1;
    // The slot reads back from memory while the write is held. A reset still gives the default 31.
    tap(menu->widgets().configurations[1].loadButton);
    EXPECT_EQ(app().graticule, 6);
    tap(menu->widgets().resetButton);
    EXPECT_EQ(app().graticule, 31);
    run(0.6f);
    EXPECT_EQ(menutest::readFile(path), before);

    write.release();
    // Releasing the write and then stopping flushes it. The file holds slot 2's 6 under its key,
    // whatever the live graticule is.
    autosave.stop();
    EXPECT_FALSE(write.gaveUp());
    EXPECT_NE(menutest::readFile(path).find("\"config2.graticule\">6<"), std::string::npos);
}

TEST_F(SettingsMenuTest, ButtonsWriteTheSettings)
{
    SettingsMenu* menu = openSettings();
    ASSERT_NE(menu, nullptr);
    const SettingsMenu::Widgets& w = menu->widgets();
    // The defaults: lines, dBm and legends on.
    EXPECT_TRUE(w.linesButton->isHighlighted());
    EXPECT_TRUE(w.dBmButton->isHighlighted());
    EXPECT_TRUE(w.legendsOnButton->isHighlighted());
    tap(w.dotsButton);
    tap(w.mWButton);
    tap(w.legendsOffButton);
    // One frame passes before the settings are read.
    step(1.0f / 60.0f);
    EXPECT_EQ(app().common_settings.traceStyle, 1);
    EXPECT_EQ(app().common_settings.unitsWatts, 1);
    EXPECT_EQ(app().common_settings.axisLegends, 0);
    // Each pair's buttons highlight exclusively: only the tapped one is lit.
    EXPECT_TRUE(w.dotsButton->isHighlighted() && !w.linesButton->isHighlighted());
    EXPECT_TRUE(w.mWButton->isHighlighted() && !w.dBmButton->isHighlighted());
    EXPECT_TRUE(w.legendsOffButton->isHighlighted() && !w.legendsOnButton->isHighlighted());
}
