// The power view's menus on the headless view, opened by their type codes
// in a scene whose accessory delegate is real with its worker stopped (its
// record shows the requests): the trigger menu with its value pickers, the
// power menu with attenuation and reference, the measurement menu.
#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include "AccessoryCommunicationDelegate.h"
#include "AppState.h"
#include "BarFixture.h"
#include "FileMenuSupport.h"
#include "Localization.h"
#include "MainScene.h"
#include "MenuBar.h"
#include "MenuController.h"
#include "MenuFixture.h"
#include "PickerViewMenu.h"
#include "PowerMeasureMenu.h"
#include "PowerMenu.h"
#include "PowerUIAndTouchLayer.h"
#include "ServicesTestScene.h"
#include "TriggerMenu.h"
#include "ValueFormat.h"

using namespace cocos2d;
using menutest::clickAt;

namespace {

class PowerMenusTest : public menutest::MenuFixture {
protected:
    // The scene is kept as its own type, so SetUp can point its delegate at this fixture's
    // accessory delegate.
    Scene* createScene() override { return testScene = ServicesTestScene::create(); }

    void SetUp() override
    {
        MenuFixture::SetUp();
        // With the worker stopped, requests are not carried out. They stay as flags in the record,
        // which the tests read and reset.
        delegate.stopWorker();
        delegate.record().accepted = true;
        testScene->delegate = &delegate;
        AppState& app = *AppState::getInstance();
        {
            // Hardware info is written under the sweep mutex and the power history is cleared
            // under the power mutex, so the two are never written without their locks.
            std::lock_guard<std::mutex> lock(app.sweepMutex);
            app.resetSettings();
            HardwareInfo hardware;
            hardware.timeScales = {0.0001f, 0.001f, 0.01f, 0.02f};
            hardware.fastTimeScaleCount = 1;
            // The bottom of this range, −40, is the level the ground button takes.
            hardware.powerRange = {-40.0f, 0.0f};
            hardware.supportsAttenuation = true;
            app.hardwareInfo = hardware;
        }
        {
            std::lock_guard<std::mutex> lock(app.powerMutex);
            app.powerHistory.clearLists();
        }
        // Time scale index 2 is not the rolling setting. The disabled-controls test uses index 0
        // for rolling.
        app.power_setting.timeScaleIndex = 2;
        app.accessoryConnected = true;
        // The flags are cleared so each test sees only requests made by its own steps.
        resetRequests();
    }
    void TearDown() override
    {
        AppState::getInstance()->accessoryConnected = false;
        MenuFixture::TearDown();
    }

    template <class Menu>
    Menu* open(int type)
    {
        controller->openMenu(type, Rect(400, 0, 100, 40));
        run(1.0f);
        // If the top menu is of another type the cast gives null, which every caller asserts
        // against.
        return dynamic_cast<Menu*>(controller->topMenu());
    }
    void tap(ui::Widget* widget)
    {
        // A null widget fails the test and returns from this helper only, so the caller goes on to
        // its next line.
        ASSERT_NE(widget, nullptr);
        clickAt(widget->convertToWorldSpace(Vec2(widget->getContentSize().width / 2,
                                                 widget->getContentSize().height / 2)));
        run(0.1f);
    }
    PickerViewMenu* picker() const { return dynamic_cast<PickerViewMenu*>(controller->topMenu()); }
    // Scrolls the open picker to the rows and closes it.
    void choose(const std::vector<unsigned>& rows)
    {
        ASSERT_NE(picker(), nullptr);
        // One second of frames lets the scroll finish before popMenu(false) closes the picker. The
        // menu then takes the rows under the band as the chosen value.
        picker()->selectRows(rows);
        run(1.0f);
        controller->popMenu(false);
        run(0.1f);
    }
    void resetRequests()
    {
        delegate.record().requestPending = false;
        delegate.record().resendSettings = false;
        delegate.record().clearHistory = false;
    }
    bool requested() { return delegate.record().requestPending.load(); }

    // The fixture owns the delegate, and the test scene only points at it. It has to outlive every
    // step that sends requests through the scene.
    AccessoryCommunicationDelegate delegate;
    ServicesTestScene* testScene = nullptr;
    AppState& app = *AppState::getInstance();
};

// The running main scene in the power view, with the bar, an accessory
// connected and the power-level trigger.
class TriggerOnTheMainSceneTest : public menutest::BarFixture {
protected:
    void SetUp() override
    {
        BarFixture::SetUp();
        {
            std::lock_guard<std::mutex> lock(app.sweepMutex);
            HardwareInfo hardware;
            hardware.support_power = true;
            hardware.timeScales = {0.0001f, 0.001f, 0.01f, 0.02f};
            hardware.fastTimeScaleCount = 1;
            hardware.powerRange = {-40.0f, 0.0f};
            app.hardwareInfo = hardware;
        }
        app.power_setting.timeScaleIndex = 2;
        // A triggerPower of 1 selects the power-level trigger. Display mode 0, together with the
        // changed flag and the run below, puts the main scene in the power view.
        app.power_setting.triggerPower = 1;
        app.accessoryConnected = true;
        app.common_settings.display_mode = 0;
        app.displayModeChanged = true;
        run(0.1f);
    }
    void TearDown() override
    {
        app.accessoryConnected = false;
        BarFixture::TearDown();
    }

    AppState& app = *AppState::getInstance();
};

bool enabled(ui::Button* button)
{
    // A null button counts as disabled, so a row that is absent passes the same checks as a
    // disabled one.
    return button && button->isEnabled();
}

} // namespace

TEST(TriggerPickerRowsTest, PresetsAndRoundTrips)
{
    struct Case {
        std::string name;
        // The rows are sign, whole, hundredths and unit. On the sign wheel, 0 is negative and 1 is
        // positive for times and dBm, so 2.5 ms gives sign 1, whole 2, hundredths 50 and unit row
        // 2. In watts the sign wheel reads 0.
        enum Kind { Time, LevelDbm, LevelWatts } kind;
        float value;              // seconds, dBm, or watts
        std::vector<unsigned> rows; // sign, whole, hundredths, unit
    };
    const Case presets[] = {
        {"2.5 ms", Case::Time, 0.0025f, {1, 2, 50, 2}},
        {"0 s", Case::Time, 0.0f, {1, 0, 0, 0}},
        {"150 s: the largest", Case::Time, 150.0f, {1, 99, 99, 3}},
        {"-1.5 us", Case::Time, -0.0000015f, {0, 1, 50, 1}},
        {"-45.3 dBm: hundredths cut", Case::LevelDbm, -45.3f, {0, 45, 29, 0}},
        {"0 dBm in watts: 1 mW", Case::LevelWatts, 0.001f, {0, 1, 0, 0}},
        {"2 W", Case::LevelWatts, 2.0f, {0, 2, 0, 1}},
        {"a time that is no number", Case::Time, std::nanf(""), {0, 0, 0, 0}},
    };
    for (const Case& c : presets) {
        const std::vector<unsigned> rows = c.kind == Case::Time ? TriggerMenu::timeRows(c.value)
                                                                 : TriggerMenu::levelRows(c.value, c.kind == Case::LevelWatts);
        EXPECT_EQ(rows, c.rows) << c.name;
    }
    EXPECT_FLOAT_EQ(TriggerMenu::timeFromRows({0, 1, 50, 1}), -0.0000015f);
    EXPECT_FLOAT_EQ(TriggerMenu::timeFromRows({1, 2, 50, 2}), 0.0025f);
    // In watts the rows are converted to dBm: 2.00 W is 2000 mW, and 10·log10(2000) ≈ 33.01. One
    // milliwatt gives 0 dBm, and 0 W has no finite level.
    EXPECT_NEAR(TriggerMenu::levelFromRows({1, 2, 0, 1}, true), 33.01f, 0.01f) << "2.00 W";
    EXPECT_NEAR(TriggerMenu::levelFromRows({1, 1, 0, 0}, true), 0.0f, 1e-4f) << "1 mW";
    EXPECT_FLOAT_EQ(TriggerMenu::levelFromRows({0, 45, 29, 0}, false), -45.29f);
    EXPECT_TRUE(std::isinf(TriggerMenu::levelFromRows({1, 0, 0, 0}, true))) << "0 W has no level";
}

TEST_F(PowerMenusTest, TriggerPickersPresetAndStoreWithARequest)
{
    app.power_setting.triggerPosition = 0.0025f;
    TriggerMenu* menu = open<TriggerMenu>(MenuType::Trigger);
    ASSERT_NE(menu, nullptr);
    EXPECT_FLOAT_EQ(menu->getContentSize().width, 384.0f);
    EXPECT_EQ(menu->delayButton()->getTitleText(), formatValueWithUnit(0.0025f, 2) + "s");
    tap(menu->delayButton());
    ASSERT_NE(picker(), nullptr);
    EXPECT_EQ(menu->openPicker(), TriggerMenu::DelayPicker);
    EXPECT_EQ(picker()->currentRows(), (std::vector<unsigned>{1, 2, 50, 2}));
    EXPECT_EQ(menu->titleForRow(3, 1), "\u03bcs");
    // Rows {0,1,50,1} mean −1.50 μs. The setting takes that value, and a request goes out without
    // asking to clear the history.
    choose({0, 1, 50, 1});
    EXPECT_FLOAT_EQ(app.power_setting.triggerPosition, -0.0000015f);
    EXPECT_TRUE(requested());
    EXPECT_FALSE(delegate.record().clearHistory.load());

    // The level in milliwatts: 0 dBm shows as 1.00 mW and opens at 1 mW.
    app.power_setting.analogLevel = 0.0f;
    app.common_settings.unitsWatts = 1;
    // After the units are changed the menu must be told to refresh, and given a frame, before its
    // titles show watts.
    menu->setNeedsRefresh();
    run(0.1f);
    EXPECT_EQ(menu->levelButton()->getTitleText(), formatValueWithUnit(0.001f, 2) + "W");
    tap(menu->levelButton());
    EXPECT_EQ(picker()->currentRows(), (std::vector<unsigned>{0, 1, 0, 0}));
    // In watts the sign wheel has a single row.
    EXPECT_EQ(menu->numberOfRows(0), 1u);
    EXPECT_EQ(menu->titleForRow(3, 1), "W");
    choose({0, 2, 0, 1});
    EXPECT_NEAR(app.power_setting.analogLevel, 33.01f, 0.01f);

    // 0 W would be no level at all: it stays, and nothing is sent.
    resetRequests();
    tap(menu->levelButton());
    // All zeros would mean 0 W, and levelFromRows gives an infinite value for that. The level is
    // therefore left at 33.01 and no request is made.
    choose({0, 0, 0, 0});
    EXPECT_NEAR(app.power_setting.analogLevel, 33.01f, 0.01f);
    EXPECT_FALSE(requested());
}

TEST_F(PowerMenusTest, TriggerTypeSwitchSwapsTheConditionRows)
{
    TriggerMenu* menu = open<TriggerMenu>(MenuType::Trigger);
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->levelButton(), nullptr);
    const std::size_t powerRows = menu->rows().size();
    tap(menu->normalButton());
    EXPECT_EQ(app.power_setting.triggerAuto, 0);
    EXPECT_TRUE(requested());
    resetRequests();
    // Choosing the mode that is already set sends nothing.
    tap(menu->normalButton());
    EXPECT_FALSE(requested()) << "unchanged: nothing sent";

    const int before = app.usageCounters.value(UsageCounters::SettingsChange);
    // Switching to the digital type changes the setting, sends a request and counts one settings
    // change. It also swaps the level, slope and ground rows for combination rows, keeping the
    // same number of rows.
    tap(menu->digitalTypeButton());
    EXPECT_EQ(app.power_setting.triggerPower, 0);
    EXPECT_TRUE(requested());
    EXPECT_EQ(app.usageCounters.value(UsageCounters::SettingsChange), before + 1);
    EXPECT_EQ(menu->levelButton(), nullptr) << "level, slope and ground rows gone";
    ASSERT_NE(menu->combinationButton(3), nullptr);
    EXPECT_EQ(menu->rows().size(), powerRows);
    EXPECT_EQ(menu->combinationButton(2)->getTitleText(), "A | B");
    // With input A alone the B row is disabled.
    EXPECT_FALSE(enabled(menu->sourceButton(1, 1)));
    EXPECT_TRUE(enabled(menu->sourceButton(0, 1)));
    // "<" and ">" browse; the centre commits.
    tap(menu->sourceButton(0, 2));
    EXPECT_EQ(menu->sourceA(), 1);
    EXPECT_EQ(app.power_setting.digitalSource1, 0);
    EXPECT_EQ(menu->sourceButton(0, 1)->getTitleText(), "A:D2");
    tap(menu->sourceButton(0, 1));
    EXPECT_EQ(app.power_setting.digitalSource1, 1);
    // Combination 1 stores digitalType 1 and enables the B row that was disabled while A was
    // alone.
    tap(menu->combinationButton(1));
    EXPECT_EQ(app.power_setting.digitalType, 1);
    EXPECT_TRUE(enabled(menu->sourceButton(1, 1)));

    tap(menu->powerTypeButton());
    ASSERT_NE(menu->levelButton(), nullptr) << "back to the level rows";
    EXPECT_EQ(menu->combinationButton(0), nullptr);
}

TEST_F(PowerMenusTest, TriggerControlsDisabledWithoutAnAccessoryOrWhileRolling)
{
    app.power_setting.triggerHoldoff = 0.5f;
    for (bool connected : {false, true}) {
        app.accessoryConnected = connected;
        // The first pass has no accessory. The second is connected but on time scale 0, which is
        // rolling. Either way all six controls must be disabled, while the holdoff title still
        // shows the stored 0.5 s.
        app.power_setting.timeScaleIndex = connected ? 0 : 2; // rolling, or no accessory
        TriggerMenu* menu = open<TriggerMenu>(MenuType::Trigger);
        ASSERT_NE(menu, nullptr);
        for (ui::Button* button : {menu->autoButton(), menu->delayButton(), menu->holdoffButton(),
                                   menu->powerTypeButton(), menu->levelButton(), menu->groundButton()})
            EXPECT_FALSE(enabled(button)) << connected;
        EXPECT_EQ(menu->holdoffButton()->getTitleText(), formatValueWithUnit(0.5f, 2) + "s");
        // The menus are closed before each pass, so open builds a fresh menu with that pass's
        // settings.
        controller->closeAllMenus();
    }
}

TEST_F(PowerMenusTest, TriggerGroundTakesTheAccessorysBottom)
{
    TriggerMenu* menu = open<TriggerMenu>(MenuType::Trigger);
    ASSERT_NE(menu, nullptr);
    tap(menu->groundButton());
    // The ground button takes the bottom of the hardware's power range. Unlike the mode buttons,
    // it sends a request again even when the level is already there.
    EXPECT_EQ(app.power_setting.analogLevel, -40.0f);
    EXPECT_TRUE(requested());
    resetRequests();
    tap(menu->groundButton());
    EXPECT_TRUE(requested()) << "sent again even when equal";
}

TEST_F(PowerMenusTest, PowerMenuAttenuationPickers)
{
    struct Preset {
        float external;
        std::vector<unsigned> rows;
    };
    // −3.456 gives sign row 0, whole 3 and hundredths 46, so here .456 rounds up. 150 saturates
    // the wheels at 99.99, and 0 gives the positive sign row.
    for (const Preset& p : {Preset{-3.456f, {0, 3, 46, 0}}, Preset{150.0f, {1, 99, 99, 0}}, Preset{0.0f, {1, 0, 0, 0}}})
        EXPECT_EQ(PowerMenu::externalRows(p.external), p.rows) << p.external;
    EXPECT_EQ(PowerMenu::attenuationText(3), "12 dBm");
    // Index 8 has no text and shows "UNKNOWN". Code 9 maps to code 0.
    EXPECT_EQ(PowerMenu::attenuationText(8), "UNKNOWN");
    EXPECT_EQ(PowerMenu::attenuationCode(9), 0);

    app.common_settings.external_atten = -3.456f;
    PowerMenu* menu = open<PowerMenu>(MenuType::Power);
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->internalButton(), nullptr);
    tap(menu->externalButton());
    EXPECT_EQ(picker()->currentRows(), (std::vector<unsigned>{0, 3, 46, 0}));
    choose({0, 3, 46, 0});
    // The stored offset becomes −3.46, the value the picker shows, which drops the third decimal
    // of the preset.
    EXPECT_FLOAT_EQ(app.common_settings.external_atten, -3.46f);
    run(0.1f);
    EXPECT_EQ(menu->externalButton()->getTitleText(), "-3.46 dBm");
    EXPECT_FALSE(requested()) << "the external offset changes only what is shown";

    tap(menu->externalButton());
    choose({0, 0, 0, 0});
    // Zeros with sign row 0 store negative zero. The button keeps the sign and shows "−0.00 dBm".
    EXPECT_TRUE(std::signbit(app.common_settings.external_atten));
    run(0.1f);
    EXPECT_EQ(menu->externalButton()->getTitleText(), "-0.00 dBm");

    tap(menu->internalButton());
    EXPECT_EQ(menu->titleForRow(0, 3), "12 dBm");
    choose({3});
    EXPECT_EQ(app.common_settings.internal_atten_index, 3);
    // Setting the internal step leaves the external offset as it was, negative zero included. The
    // step is sent with a resend of the settings and without clearing the history.
    EXPECT_TRUE(std::signbit(app.common_settings.external_atten)) << "the external offset as it was";
    EXPECT_TRUE(requested()) << "the device takes the new step";
    EXPECT_TRUE(delegate.record().resendSettings.load());
    EXPECT_FALSE(delegate.record().clearHistory.load());
}

TEST_F(PowerMenusTest, PowerMenuWithoutAnAccessoryHasOnlyTheReferenceRow)
{
    app.accessoryConnected = false;
    PowerMenu* menu = open<PowerMenu>(MenuType::Power);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->rows().size(), 1u);
    EXPECT_EQ(menu->internalButton(), nullptr);
    EXPECT_EQ(menu->externalButton(), nullptr);
    // Without an accessory only the reference row is built. Clear stays disabled because no
    // reference has been grabbed.
    EXPECT_FALSE(enabled(menu->clearButton())) << "no reference yet";
}

TEST_F(PowerMenusTest, GrabKeepsTheNewestCaptureAndClearEmpties)
{
    {
        std::lock_guard<std::mutex> lock(app.powerMutex);
        app.powerHistory.history = {{-1.0f}, {-2.0f}, {-3.0f}};
        app.powerHistory.processedHistory = {{0, -1}, {0, -2}, {0, -3}};
        app.powerHistory.alpha = {0.2f, 0.6f, 1.0f};
    }
    // The history holds three captures, and the newest is the last entry, with −3 and alpha 1.0.
    PowerMenu* menu = open<PowerMenu>(MenuType::Power);
    ASSERT_NE(menu, nullptr);
    tap(menu->grabButton());
    const PowerReference& reference = app.referenceHistory;
    ASSERT_TRUE(reference.isValid);
    // A grab keeps only that newest capture, with its alpha. The reference also records time scale
    // 2 and the hardware's samples per block as the roll points needed.
    EXPECT_EQ(reference.history, (std::vector<std::vector<float>>{{-3.0f}}));
    EXPECT_EQ(reference.processedHistory, (std::vector<std::vector<float>>{{0, -3}}));
    EXPECT_EQ(reference.alpha, (std::vector<float>{1.0f}));
    EXPECT_EQ(reference.timeScaleIndex, 2);
    EXPECT_EQ(reference.maxRollPointsNeeded, app.hardwareInfo.powerSamplesPerBlock);
    EXPECT_TRUE(app.reference_channel.visible);
    EXPECT_EQ(app.usageCounters.value(UsageCounters::ReferenceGrab), 1);
    EXPECT_TRUE(enabled(menu->clearButton()));

    tap(menu->clearButton());
    // Clear empties the reference and disables itself again. The show button still toggles the
    // reference channel.
    EXPECT_FALSE(reference.isValid);
    EXPECT_TRUE(reference.history.empty());
    EXPECT_FALSE(enabled(menu->clearButton()));
    tap(menu->referenceButton());
    EXPECT_FALSE(app.reference_channel.visible) << "the show button still toggles";
}

TEST(PowerReferenceGrabTest, RollingGrabCopiesTheWholeRollingHistory)
{
    PowerTrace live;
    live.rollingHistory.assign(300, -7.0f);
    live.processedRollingHistory.assign(480, -7.0f);
    PowerReference reference;
    // The whole rolling buffers are copied, 300 and 480 points, even though 240 is larger than
    // neither. The 240 is recorded as maxRollPointsNeeded and the 1 as the amplitude scale index.
    PowerMenu::grabReference(reference, live, 0, 1, 240);
    EXPECT_EQ(reference.rollingHistory.size(), 300u);
    EXPECT_EQ(reference.processedRollingHistory.size(), 480u);
    EXPECT_EQ(reference.maxRollPointsNeeded, 240);
    EXPECT_EQ(reference.amplitudeScaleIndex, 1);
    EXPECT_TRUE(reference.isValid);
}

TEST(PowerMeasureMenuRowsTest, RowsAndCodesBothWays)
{
    const int codes[16] = {255, 18, 17, 19, 13, 21, 5, 6, 7, 8, 20, 22, 1, 0, 3, 4};
    for (unsigned row = 0; row < 16; ++row) {
        // Each of the 16 rows maps to its code and back. Row 0 is code 255, and code 255 has the
        // key POWER_MEASURE_NONE.
        EXPECT_EQ(PowerMeasureMenu::codeForRow(row), codes[row]) << row;
        EXPECT_EQ(PowerMeasureMenu::rowForCode(codes[row]), row) << row;
    }
    // A row past the last one gives 255. A code not in the table maps to row 0, and code 23 has no
    // key at all, so its key is an empty string.
    EXPECT_EQ(PowerMeasureMenu::codeForRow(16), 255);
    for (int notOffered : {2, 9, 10, 11, 12, 14, 15, 16, 23})
        EXPECT_EQ(PowerMeasureMenu::rowForCode(notOffered), 0u) << notOffered;
    EXPECT_EQ(PowerMeasureMenu::measurementKey(20), localizedString("POWER_MEASURE_CYCLE_MEAN"));
    EXPECT_EQ(PowerMeasureMenu::measurementKey(255), localizedString("POWER_MEASURE_NONE"));
    EXPECT_EQ(PowerMeasureMenu::measurementKey(23), "");
}

TEST_F(PowerMenusTest, MeasurementSlotsChosenOnThePicker)
{
    app.power_setting.measurementSlots[1] = 9; // burst width: shown, not offered
    PowerMeasureMenu* menu = open<PowerMeasureMenu>(MenuType::PowerMeasure);
    ASSERT_NE(menu, nullptr);
    // The menu is 0.3 of the 960-point width, about 288 points.
    EXPECT_NEAR(menu->getContentSize().width, 0.3f * 960.0f, 0.5f);
    // slotButton numbers from 1 while measurementSlots numbers from 0, so button 2 shows slot 1.
    // Code 9 is shown by name but is not offered, so its picker opens on row 0.
    EXPECT_EQ(menu->slotButton(2)->getTitleText(), localizedString("POWER_MEASURE_BURST_WIDTH"));
    EXPECT_EQ(menu->slotButton(1)->getTitleText(), localizedString("POWER_MEASURE_NONE"));
    tap(menu->slotButton(2));
    EXPECT_EQ(menu->openSlot(), 2);
    EXPECT_EQ(picker()->currentRows(), (std::vector<unsigned>{0}));
    EXPECT_EQ(menu->numberOfRows(0), 16u);
    // Row 10 holds code 20 in the table above, the cycle mean. Row 0 stores 255.
    choose({10});
    EXPECT_EQ(app.power_setting.measurementSlots[1], 20) << "the cycle mean";
    run(0.1f);
    EXPECT_EQ(menu->slotButton(2)->getTitleText(), localizedString("POWER_MEASURE_CYCLE_MEAN"));
    tap(menu->slotButton(2));
    choose({0});
    EXPECT_EQ(app.power_setting.measurementSlots[1], 255);
    EXPECT_FALSE(requested()) << "nothing goes to the accessory";
}

TEST_F(TriggerOnTheMainSceneTest, ALevelPickerOpenedAndClosedUntouchedAfterADragSendsNothing)
{
    struct Case {
        const char* name;
        float start; // dBm
        float drop;  // points the marker is dragged down
    };
    // Each drag leaves a level the level picker cannot show exactly, either below its lowest value
    // or between two hundredths. Opening and closing the picker untouched must leave that level as
    // it is.
    const Case cases[] = {
        {"dragged below the lowest level the picker shows", -99.5f, 60.0f},
        {"dragged to a level between two hundredths", -20.0f, 37.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.power_setting.analogLevel = c.start;
        run(0.1f);
        ASSERT_NE(scene->powerUILayer(), nullptr);
        Sprite* marker = scene->powerUILayer()->restingLevelBubble();
        const Vec2 from = centreOf(marker);
        drag(from, from - Vec2(0, c.drop), 200);
        run(0.1f);
        const float level = app.power_setting.analogLevel;
        EXPECT_LT(level, c.start);
        EXPECT_GE(level, -99.99f) << "beyond what the picker can show";
        // The drag's own request is cleared, so only what closing the picker does is checked.
        delegate->record().requestPending = false;

        menutest::tap(bar()->triggerButton());
        run(0.6f);
        auto* menu = dynamic_cast<TriggerMenu*>(controller->topMenu());
        ASSERT_NE(menu, nullptr);
        menutest::tap(menu->levelButton());
        run(0.6f);
        ASSERT_NE(dynamic_cast<PickerViewMenu*>(controller->topMenu()), nullptr);
        // The first click beside the menus closes only the picker, leaving the trigger menu on
        // top. The second click closes the trigger menu as well.
        menutest::clickAt(Vec2(900, 400)); // beside the menus: the picker closes
        run(0.6f);
        EXPECT_EQ(controller->topMenu(), menu);
        EXPECT_EQ(app.power_setting.analogLevel, level);
        EXPECT_FALSE(delegate->record().requestPending.load());
        menutest::clickAt(Vec2(900, 400));
        run(0.6f);
        ASSERT_EQ(controller->topMenu(), nullptr);
    }
}
