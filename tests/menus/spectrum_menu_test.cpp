// The spectrum menu on a running main scene, driven by clicks: what each
// button and picker writes into the application state and asks of the
// accessory delegate, which rows it builds, how its widgets follow the
// settings, the band change's new timeline and the clear button's record.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "AccessoryCommunicationDelegate.h"
#include "AlertViewLayer.h"
#include "AppState.h"
#include "AtomicAccess.h"
#include "CursorsLayer.h"
#include "EventRecord.h"
#include "FileMenuSupport.h"
#include "HistoryStore.h"
#include "Localization.h"
#include "MainScene.h"
#include "MenuBar.h"
#include "MenuController.h"
#include "PickerViewMenu.h"
#include "RetryLock.h"
#include "SSIDUtilizationTableLayer.h"
#include "SceneFixture.h"
#include "SceneLabels.h"
#include "SpectrumMenu.h"
#include "SpectrumMenuFixture.h"
#include "TestScratch.h"
#include "ValueFormat.h"
#include "WallClock.h"

using namespace cocos2d;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Shorthand for the application state singleton, which these tests read and write directly.
AppState& app()
{
    return *AppState::getInstance();
}

// Reads one usage counter. The tests take it before and after an action and compare the two
// values.
uint16_t counter(int index)
{
    return app().usageCounters.value(index);
}

// Reads the access-point list's size under the same mutex the tests hold when they add to the list
// or clear it.
std::size_t accessPointCount()
{
    RetryLock lock(app().accessPointMutex);
    return app().accessPoints.size();
}

class SpectrumMenuTest : public menutest::SpectrumMenuFixture {
protected:
    SpectrumMenu* openSpectrumMenu() { return open<SpectrumMenu>(MenuType::Spectrum); }

public:
    // For the tables of user actions.
    using SpectrumMenuFixture::choose;
    using SpectrumMenuFixture::tap;

    // Spectrum menu, Channel Utilization, then the table's EDIT.
    void editUtilizationTable()
    {
        // Tapping Channel Utilization opens the table. The menus are closed before the table's top
        // button (EDIT) is tapped, and that tap must pause the utilization results.
        tap(openSpectrumMenu()->widgets().utilizationButton);
        closeMenus();
        SSIDUtilizationTableLayer* table = scene->utilizationTable();
        ASSERT_NE(table, nullptr);
        tap(table->topButton());
        ASSERT_TRUE(app().utilizationPaused.load());
    }

    // Answers every alert on the scene with its first button and lets
    // them fade out.
    void dismissAlerts()
    {
        // Each alert is answered with button 0. The 0.6 s run lets the fade-out finish, so the
        // next case starts with no alerts on the scene.
        for (AlertViewLayer* alert : menutest::alertsIn(scene))
            alert->dismissWithButton(0);
        run(0.6f);
        EXPECT_TRUE(menutest::alertsIn(scene).empty());
    }

};

// How a handler asks the accessory.
enum class Sent { Nothing, Settings, SettingsWithScan };

// One user action, with what it must write and which request it must leave in the delegate's
// record.
struct HandlerCase {
    const char* name;
    std::function<void()> before;                                     // settings before the menu opens
    std::function<void(SpectrumMenuTest&, SpectrumMenu*)> act;       // the user's touches
    Sent sent;
    // resend, clear and keep are the expected resendSettings, clearHistory and
    // clearKeepsAccessPoints flags. They are checked only when a request goes out, and clear and
    // keep only together with resend.
    bool resend, clear, keep;
    bool scanNow;                                                     // the periodic scan is due at once
    std::function<void()> after;                                      // the state afterwards
    int clearTracesCount;
};

} // namespace

// Every case runs twice: once with the delegate accepting requests and once refusing them. The
// state changes in both runs, but only an accepted request shows up in the record.
TEST_F(SpectrumMenuTest, HandlersWriteTheStateAndAskTheAccessory)
{
    using W = SpectrumMenu::Widgets;
    using Pick = std::function<ui::Widget*(const W&)>;
    // Looks the widget up only when the action runs, because the menu, and with it the widget, is
    // built per case.
    auto tapping = [](Pick widget) {
        return [widget](SpectrumMenuTest& t, SpectrumMenu* menu) { t.tap(widget(menu->widgets())); };
    };
    // Opens a picker and chooses the given rows, one per wheel; the external attenuation picker
    // takes four.
    auto picking = [](Pick opener, std::vector<unsigned> rows) {
        return [opener, rows](SpectrumMenuTest& t, SpectrumMenu* menu) {
            t.tap(opener(menu->widgets()));
            t.choose(rows);
        };
    };
    auto connected = [] { app().accessoryConnected = true; };
    // Takes accessPointMutex, as every other writer of the list does.
    auto addAccessPoint = [] {
        RetryLock lock(app().accessPointMutex);
        app().accessPoints.push_back(std::make_unique<AccessPoint>());
    };

    // Picking band row 1 (5 GHz) expects a resent request that clears the history but keeps the
    // access points.
    const HandlerCase cases[] = {
        {"real time", [] { app().spectrum_settings.paneLayout = 2; }, tapping([](const W& w) { return w.realTimeButton; }),
         Sent::SettingsWithScan, false, false, false, false,
         [] {
             // Real time sets layout 0 and also the spectrum display mode, 1.
             EXPECT_EQ(app().spectrum_settings.paneLayout, 0);
             EXPECT_EQ(app().common_settings.display_mode, 1);
         },
         0},
        {"both", [] { app().spectrum_settings.paneLayout = 0; }, tapping([](const W& w) { return w.bothButton; }),
         Sent::SettingsWithScan, false, false, false, false,
         [] { EXPECT_EQ(app().spectrum_settings.paneLayout, 2); }, 0},
        {"waterfall", nullptr, tapping([](const W& w) { return w.waterfallButton; }), Sent::Nothing, false, false, false, false,
         [] { EXPECT_EQ(app().spectrum_settings.paneLayout, 1); }, 0},
        {"scan off", addAccessPoint, tapping([](const W& w) { return w.ssidOffButton; }), Sent::Nothing, false,
         false, false, false,
         [] {
             // Switching scanning off empties the access-point list.
             EXPECT_FALSE(app().spectrum_settings.ssidScanOn);
             EXPECT_TRUE(app().spectrum_settings.utilizationOn) << "the stop request";
             EXPECT_EQ(accessPointCount(), 0u);
         },
         0},
        {"scan off while the utilization table chooses",
         [this, addAccessPoint] {
             editUtilizationTable();
             addAccessPoint(); // not seen for long: the table's ageing would drop it before EDIT
         },
         tapping([](const W& w) { return w.ssidOffButton; }), Sent::Nothing, false, false, false, false,
         [] { EXPECT_EQ(accessPointCount(), 1u) << "the list is kept"; }, 0},
        {"scan on",
         [] {
             // The battery fields are set so that switching scanning on can be seen to reset them:
             // the voltage to NaN and both alert flags to false.
             app().spectrum_settings.ssidScanOn = false;
             app().spectrum_settings.utilizationOn = true;
             app().batteryVoltage = 4.5f; // between the scene's two battery alerts
             app().batteryLowAlerted = true;
             app().batteryScanOffer = true;
         },
         tapping([](const W& w) { return w.ssidOnButton; }), Sent::SettingsWithScan, true, false, false, true,
         [] {
             EXPECT_TRUE(app().spectrum_settings.ssidScanOn);
             EXPECT_FALSE(app().spectrum_settings.utilizationOn);
             EXPECT_TRUE(std::isnan(app().batteryVoltage.load()));
             EXPECT_FALSE(app().batteryLowAlerted.load());
             EXPECT_FALSE(app().batteryScanOffer.load());
         },
         0},
        {"scan on while the utilization table chooses",
         [this, addAccessPoint] {
             editUtilizationTable();
             addAccessPoint();
             app().spectrum_settings.ssidScanOn = false;
         },
         tapping([](const W& w) { return w.ssidOnButton; }), Sent::SettingsWithScan, true, false, false, true,
         [] { EXPECT_EQ(accessPointCount(), 1u) << "the list is kept"; }, 0},
        {"scan on in the waterfall layout",
         [] {
             // The waterfall layout disables the scan buttons, so the handler is called directly.
             // It sends the settings without the scan flags.
             app().spectrum_settings.ssidScanOn = false;
             app().spectrum_settings.paneLayout = 1;
         },
         [](SpectrumMenuTest&, SpectrumMenu* menu) { menu->onSsidOnButton(); }, Sent::Settings, true, false, false,
         true, [] { EXPECT_TRUE(app().spectrum_settings.ssidScanOn); }, 0},
        {"table", nullptr, tapping([](const W& w) { return w.ssidTableButton; }), Sent::SettingsWithScan, true,
         false, false, false, [this] { EXPECT_TRUE(scene->isSSIDTableOpen()); }, 0},
        {"table closed again", [this] { scene->openSSIDTable(); },
         tapping([](const W& w) { return w.ssidTableButton; }), Sent::SettingsWithScan, true, false, false, false,
         [this] { EXPECT_FALSE(scene->isSSIDTableOpen()); }, 0},
        {"utilization", nullptr, tapping([](const W& w) { return w.utilizationButton; }), Sent::Nothing, false,
         false, false, false, [this] { EXPECT_TRUE(scene->isSSIDUtilizationTableOpen()); }, 0},
        {"utilization closed again", [this] { scene->openSSIDUtilizationTable(); },
         tapping([](const W& w) { return w.utilizationButton; }), Sent::Nothing, false, false, false, false,
         [this] { EXPECT_FALSE(scene->isSSIDUtilizationTableOpen()); }, 0},
        {"clear", nullptr, tapping([](const W& w) { return w.clearButton; }), Sent::Nothing, false, false, false, false,
         [] {
             // Raised by the button, taken by the next frame.
             EXPECT_FALSE(app().tracesCleared.load());
             // The peak table is read under sweepMutex, and its first cursor level must be NaN
             // once Clear has run.
             RetryLock sweep(app().sweepMutex);
             EXPECT_TRUE(std::isnan(app().peakTable.cursorLevels[0][0]));
         },
         1},
        {"zoom off",
         [] {
             // Zoom off must leave autoscale and restore the full visible range, -90 to -10 dBm,
             // whatever range was set before.
             app().spectrum_settings.autoScale = true;
             app().visibleRangeBottom = -70.0f;
             app().visibleRangeTop = -30.0f;
         },
         tapping([](const W& w) { return w.zoomOffButton; }), Sent::Nothing, false, false, false, false,
         [] {
             EXPECT_FALSE(app().spectrum_settings.autoScale);
             EXPECT_EQ(app().visibleRangeBottom.load(), -90.0f);
             EXPECT_EQ(app().visibleRangeTop.load(), -10.0f);
         },
         0},
        {"zoom on", nullptr, tapping([](const W& w) { return w.zoomOnButton; }), Sent::Nothing, false, false, false, false,
         [] {
             // With no peak measured, the zoomed top falls back to the threshold, -70 dBm.
             EXPECT_TRUE(app().spectrum_settings.autoScale);
             EXPECT_EQ(app().visibleRangeBottom.load(), -90.0f);
             EXPECT_EQ(app().visibleRangeTop.load(), -70.0f) << "the threshold: no peak yet";
         },
         0},
        {"band 5 GHz", nullptr, picking([](const W& w) { return w.bandButton; }, {1}), Sent::Settings, true, true, true, false,
         [] { EXPECT_EQ(app().spectrum_settings.band, 1); }, 0},
        {"trace 2 max hold", nullptr, picking([](const W& w) { return w.traceButtons[1]; }, {4}), Sent::Nothing,
         false, false, false, false, [] { EXPECT_EQ(app().spectrum_settings.traceKinds[1], 4); }, 0},
        {"internal attenuation", connected, picking([](const W& w) { return w.internalAttenuationButton; }, {3}), Sent::Settings, true,
         false, false, false, [] { EXPECT_EQ(app().common_settings.internal_atten_index, 3); }, 0},
        {"external attenuation", connected, picking([](const W& w) { return w.externalAttenuationButton; }, {0, 12, 34, 0}),
         Sent::Nothing, false, false, false, false,
         [] { EXPECT_FLOAT_EQ(app().common_settings.external_atten, -12.34f); }, 0},
    };

    // Both runs use the same cases, so each case resets the state first.
    for (bool accepted : {true, false}) {
        for (const HandlerCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (accepted ? ", accepted" : ", not accepted"));
            {
                // The three locks are taken in this order before the settings and the access
                // points are reset.
                RetryLock sweep(app().sweepMutex);
                RetryLock accessPoints(app().accessPointMutex);
                RetryLock power(app().powerMutex);
                app().resetSettings();
                app().clearAccessPoints();
            }
            // Scene state that earlier cases may have left behind: the connection, both tables and
            // the cleared-traces flag.
            app().accessoryConnected = false;
            scene->closeSSIDTable();
            scene->closeSSIDUtilizationTable();
            app().tracesCleared = false;
            if (c.before)
                c.before();
            SpectrumMenu* menu = openSpectrumMenu();
            ASSERT_NE(menu, nullptr);
            // Acceptance is set after opening, and the record is reset afterwards, so anything the
            // opening itself did is not counted.
            delegate->record().accepted = accepted;
            resetRequestRecord();
            const uint16_t changes = counter(UsageCounters::SettingsChange);
            const uint16_t clears = counter(UsageCounters::ClearTraces);

            c.act(*this, menu);
            c.after();
            // Every handler in the table counts exactly one settings change, whether or not
            // anything is sent.
            EXPECT_EQ(counter(UsageCounters::SettingsChange), changes + 1);
            EXPECT_EQ(counter(UsageCounters::ClearTraces), clears + c.clearTracesCount);

            const AccessoryCommunicationDelegate::Record& r = delegate->record();
            // A request counts as sent only when the delegate accepts and the case sends
            // something. The scan flags additionally need Sent::SettingsWithScan.
            const bool sent = accepted && c.sent != Sent::Nothing;
            const bool scan = sent && c.sent == Sent::SettingsWithScan;
            // The record's step is 15 at rest and 16 once a request has gone out.
            EXPECT_EQ(r.step.load(), sent ? 16 : 15);
            EXPECT_EQ(r.requestPending.load(), sent);
            EXPECT_EQ(r.resendSettings.load(), sent && c.resend);
            EXPECT_EQ(r.clearHistory.load(), sent && c.resend && c.clear);
            EXPECT_EQ(r.clearKeepsAccessPoints.load(), sent && c.resend && c.keep);
            EXPECT_EQ(r.ssidScanMode.load(), scan);
            EXPECT_EQ(r.forceScan.load(), scan);
            // The scan phase restarts at 0 when scan flags are sent or the case expects an
            // immediate scan. Otherwise it keeps the mark it was reset to.
            EXPECT_EQ(r.scanPhaseStart.load(), scan || c.scanNow ? 0 : kScanPhaseMark);
            // Menus and alerts are cleared so the next case opens on a bare scene.
            closeMenus();
            dismissAlerts();
        }
    }
}

// The 15 rows of the fullest case lose the refresh row when scanning runs during sweeps, which
// leaves 14. With no scanning and no connection, the access-point, utilization, refresh and both
// attenuation rows go, which leaves 10. With a connection but no attenuator, only the external
// attenuation row comes back, which gives 11.
TEST_F(SpectrumMenuTest, RowsFollowTheAccessoryAndTheConnectionAtOpening)
{
    struct Case {
        const char* name;
        bool anySsid, scansWhileSweeping, attenuator, connected;
        bool ssid, refresh, internal, external;
        std::size_t rows;
    };
    const Case cases[] = {
        {"scanning between sweeps, connected with an attenuator", true, false, true, true, true, true, true, true, 15},
        {"scanning while sweeping", true, true, true, true, true, false, true, true, 14},
        {"no scanning, no connection", false, false, true, false, false, false, false, false, 10},
        {"connected without an attenuator", false, false, false, true, false, false, false, true, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from full hardware in each case, so only the three varied properties differ.
        setHardware([&c](HardwareInfo& h) {
            h = fullHardware();
            h.supportSsid[0] = h.supportSsid[1] = h.supportSsid[2] = c.anySsid;
            h.scansWhileSweeping = c.scansWhileSweeping;
            h.supportsAttenuation = c.attenuator;
        });
        app().accessoryConnected = c.connected;
        SpectrumMenu* menu = openSpectrumMenu();
        ASSERT_NE(menu, nullptr);
        const SpectrumMenu::Widgets& w = menu->widgets();
        EXPECT_EQ(w.ssidRow != nullptr, c.ssid);
        EXPECT_EQ(w.utilizationRow != nullptr, c.ssid);
        EXPECT_EQ(w.refresh.row != nullptr, c.refresh);
        EXPECT_EQ(w.internalAttenuationRow != nullptr, c.internal);
        EXPECT_EQ(w.externalAttenuationRow != nullptr, c.external);
        EXPECT_EQ(menu->rows().size(), c.rows);

        // A connection made while the menu is open adds no rows.
        app().accessoryConnected = !c.connected;
        // The connection is flipped while the menu is open. The refresh keeps the rows built at
        // opening and changes only widget states.
        refreshNow(menu);
        EXPECT_EQ(menu->rows().size(), c.rows);
        closeMenus();
    }
}

TEST_F(SpectrumMenuTest, WidgetsFollowTheSettings)
{
    app().accessoryConnected = true;
    SpectrumSettings& s = app().spectrum_settings;
    // The settings combine the waterfall layout, an unknown trace kind 7 and internal attenuation
    // step 9, which has no entry.
    s.paneLayout = 1; // waterfall
    s.traceKinds[0] = 3;
    s.traceKinds[1] = 7; // from a damaged store
    s.traceKinds[2] = 0;
    s.holdTime = 1.5f;
    s.ssidScanInterval = 0.0f;
    app().common_settings.internal_atten_index = 9;
    app().common_settings.external_atten = -3.5f;
    SpectrumMenu* menu = openSpectrumMenu();
    ASSERT_NE(menu, nullptr);
    const SpectrumMenu::Widgets& w = menu->widgets();

    // The waterfall shows no networks and has no amplitude zoom.
    for (ui::Button* button : {w.ssidOffButton, w.ssidOnButton, w.ssidTableButton, w.zoomOffButton, w.zoomOnButton})
        EXPECT_FALSE(button->isEnabled());
    // The layout buttons highlight the stored layout.
    EXPECT_TRUE(w.waterfallButton->isHighlighted());
    EXPECT_FALSE(w.realTimeButton->isHighlighted());
    // Hold and decay shape the decay trace, which is not shown.
    EXPECT_FALSE(w.hold.slider->isEnabled());
    EXPECT_FALSE(w.decay.slider->isEnabled());
    EXPECT_TRUE(w.average.slider->isEnabled());
    // A stored 1.5 s shows at 50 % with two decimals.
    EXPECT_EQ(w.hold.slider->getPercent(), 50);
    EXPECT_EQ(w.hold.value->getString(), "1.50s");
    EXPECT_EQ(w.decay.value->getString(), "2.00dBm");
    // A scan interval of 0 shows the "always" text at 0 %.
    EXPECT_EQ(w.refresh.value->getString(), localizedString("SPECTRUM_MENU_REFRESH_ALWAYS"));
    EXPECT_EQ(w.refresh.slider->getPercent(), 0);
    // A kind the menu does not know: its text as such, in white.
    EXPECT_EQ(w.traceButtons[1]->getTitleText(), "UNKNOWN");
    EXPECT_EQ(w.traceButtons[1]->getTitleColor(), Color3B::WHITE);
    EXPECT_EQ(w.traceButtons[0]->getTitleText(), localizedString("SPECTRUM_WAVE_AVERAGE"));
    // The average kind is drawn in cyan and kind 0 in grey (166, 166, 166), the same as
    // traceColor(0), 0xA6A6A6.
    EXPECT_EQ(w.traceButtons[0]->getTitleColor(), Color3B(0, 255, 255));
    EXPECT_EQ(w.traceButtons[2]->getTitleColor(), Color3B(166, 166, 166));
    // Step 9 has no entry, so the button shows "UNKNOWN" as its title.
    EXPECT_EQ(w.internalAttenuationButton->getTitleText(), "UNKNOWN");
    EXPECT_EQ(w.externalAttenuationButton->getTitleText(), "-3.50 dBm");

    // Pickers open on row 0 for values they do not list.
    tap(w.traceButtons[1]);
    ASSERT_NE(topPicker(), nullptr);
    // The picker for kind 7 selects row 0, and its row colours and titles come from the menu,
    // which serves as the picker's data source.
    EXPECT_EQ(topPicker()->selectedRows(), std::vector<unsigned>{0});
    EXPECT_EQ(menu->colorForRow(0, 0), 0xA6A6A6u);
    EXPECT_EQ(menu->titleForRow(0, 6), localizedString("SPECTRUM_WAVE_HEAT_MAP"));
    // Closing without a choice still applies the selected row: after two frames the stored kind
    // becomes 0.
    controller->popMenu(false);
    step(1.0f / 60.0f, 2);
    EXPECT_EQ(s.traceKinds[1], 0) << "closed on row 0: none";
    // The internal attenuation picker likewise opens on row 0 for step 9, and its row 0 reads "0
    // dBm".
    tap(w.internalAttenuationButton);
    ASSERT_NE(topPicker(), nullptr);
    EXPECT_EQ(topPicker()->selectedRows(), std::vector<unsigned>{0});
    EXPECT_EQ(menu->titleForRow(0, 0), "0 dBm");
    controller->popMenu(false);
    step(1.0f / 60.0f, 2);

    // Back to real time: scanning and zoom come back, the table button
    // shows the table's state.
    s.paneLayout = 0;
    // The access-point table is opened first, so the table button's highlight can be seen to
    // follow the scene.
    scene->openSSIDTable();
    refreshNow(menu);
    EXPECT_TRUE(w.ssidOnButton->isHighlighted());
    EXPECT_FALSE(w.ssidOffButton->isHighlighted());
    EXPECT_TRUE(w.ssidTableButton->isHighlighted());
    // Zoom off is highlighted, matching autoscale, which is off in this state.
    EXPECT_TRUE(w.zoomOffButton->isHighlighted());

    // The demo's own scan cannot be switched without an accessory.
    app().accessoryConnected = false;
    // Demo internal hardware without a connected accessory disables the scan switch and both
    // attenuation pickers.
    app().demo.demoInternalHardware = 1;
    refreshNow(menu);
    EXPECT_FALSE(w.ssidOnButton->isEnabled());
    EXPECT_FALSE(w.internalAttenuationButton->isEnabled());
    EXPECT_FALSE(w.externalAttenuationButton->isEnabled());
}

// On a plain scene, which corrects no band the accessory cannot sweep.
class SpectrumMenuOffTheMainScene : public menutest::MenuFixture {};

// Without the 900 MHz plans, band 2 with region 3 has no row. The current row is then one past the
// last (5), the button shows an empty title, and the picker opens on the last row, 433 MHz.
TEST_F(SpectrumMenuOffTheMainScene, ARegionWithoutAPlanShowsNoBandAndOpensThePickerOnItsLastRow)
{
    scenetest::resetAppState(nowMilliseconds());
    {
        // The hardware info is written under sweepMutex.
        RetryLock lock(app().sweepMutex);
        app().hardwareInfo = menutest::SpectrumMenuFixture::fullHardware();
        app().hardwareInfo.support_900MHz = false;
    }
    app().spectrum_settings.band = 2;
    app().spectrum_settings.subBand = 3;
    // This fixture has no opening helper, so the menu is opened at an explicit rect, and the 0.6 s
    // run lets its opening finish.
    controller->openMenu(MenuType::Spectrum, Rect(440, 0, 80, 75));
    run(0.6f);
    auto* menu = dynamic_cast<SpectrumMenu*>(controller->topMenu());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->widgets().bandButton->getTitleText(), "");
    EXPECT_EQ(menu->currentBandRow(), 5u);
    menu->openBandPicker();
    run(0.6f);
    auto* picker = dynamic_cast<PickerViewMenu*>(controller->topMenu());
    ASSERT_NE(picker, nullptr);
    ASSERT_EQ(picker->componentCount(), 1u);
    EXPECT_EQ(picker->currentRows(), std::vector<unsigned>{4}) << "the last row";
    // Row 4 of the five is 433 MHz, and the row past the end has an empty title.
    EXPECT_EQ(menu->titleForRow(0, 4), localizedString("SPECTRUM_MENU_BAND_433MHZ"));
    EXPECT_EQ(menu->titleForRow(0, 5), "");
    // Closed there: 433 MHz. Without a main scene nothing else happens.
    controller->closeAllMenus();
    EXPECT_EQ(app().spectrum_settings.band, 2);
    EXPECT_EQ(app().spectrum_settings.subBand, 7);
}

TEST_F(SpectrumMenuTest, TheSingleBandDemoModelsKeepTheirBand)
{
    // Demo model 4 is one of the single-band demo models, whose band button is disabled until an
    // accessory connects.
    app().demo.demoModel = 4;
    SpectrumMenu* menu = openSpectrumMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->widgets().bandButton->isEnabled());
    app().accessoryConnected = true;
    refreshNow(menu);
    EXPECT_TRUE(menu->widgets().bandButton->isEnabled());
}

TEST_F(SpectrumMenuTest, ABandChangeStartsTheTimelineAndReloadsTheData)
{
    AppState& s = app();
    // The scene's frame update moves the timeline on: each choice is read
    // as the picker reports, before the next frame.
    auto setTimeline = [&s] {
        // Puts every timeline stamp at 1000 and clears the three at-edge flags, so a restart shows
        // as stamps of the current time with the flags set.
        s.recordedStart = s.recordedEnd = s.replayPosition = s.replayFrom = s.replayTo = 1000;
        s.fromAtStart = s.toAtEnd = s.atAtEnd = false;
        s.waterfallSpan = 60000;
    };
    // The picker's rows are chosen, and the record is reset, before the close. The close, which
    // applies the choice, is then the only thing the record and the timeline reflect.
    auto chooseBandRow = [this, &setTimeline](unsigned row) {
        SpectrumMenu* menu = openSpectrumMenu();
        ASSERT_NE(menu, nullptr);
        tap(menu->widgets().bandButton);
        ASSERT_NE(topPicker(), nullptr);
        topPicker()->selectRows({row});
        run(0.6f);
        resetRequestRecord();
        setTimeline();
        controller->closeAllMenus();
    };
    // The scene's first reload done.
    HistoryStore::createAppStores();
    // A live database is created and one pass of processData is run, so the reload flag starts
    // cleared.
    ASSERT_TRUE(s.liveHistory->create(testsupport::testFolder("menus") + "/live.db"));
    scene->processData();
    ASSERT_FALSE(scene->needsDataReload());

    // The band already set: sent again with the history cleared, the
    // timeline stays.
    chooseBandRow(0);
    EXPECT_EQ(s.recordedStart.load(), 1000);
    EXPECT_FALSE(scene->needsDataReload());
    EXPECT_TRUE(delegate->record().clearHistory.load());
    EXPECT_TRUE(delegate->record().clearKeepsAccessPoints.load());
    EXPECT_EQ(delegate->record().step.load(), 16);

    // 315 MHz: band and region, a timeline that starts now.
    const int64_t before = nowMilliseconds();
    // Row 9 is 315 MHz: band 2, region 6. The timeline restarts at the current time with a span of
    // 300000 ms, and a data reload is flagged.
    chooseBandRow(9);
    const int64_t after = nowMilliseconds();
    EXPECT_EQ(s.spectrum_settings.band, 2);
    EXPECT_EQ(s.spectrum_settings.subBand, 6);
    for (const std::atomic<int64_t>* stamp :
         {&s.recordedStart, &s.recordedEnd, &s.replayPosition, &s.replayFrom, &s.replayTo}) {
        EXPECT_GE(stamp->load(), before);
        EXPECT_LE(stamp->load(), after);
    }
    EXPECT_TRUE(s.fromAtStart.load() && s.toAtEnd.load() && s.atAtEnd.load());
    EXPECT_EQ(s.waterfallSpan.load(), 300000);
    EXPECT_TRUE(scene->needsDataReload());
    EXPECT_EQ(delegate->record().step.load(), 16);

    // 5 GHz keeps the region.
    chooseBandRow(1);
    EXPECT_EQ(s.spectrum_settings.band, 1);
    EXPECT_EQ(s.spectrum_settings.subBand, 6);

    // During a replay only the request goes out.
    scene->processData();
    s.replayMode = true;
    chooseBandRow(2);
    EXPECT_EQ(s.spectrum_settings.band, 3);
    EXPECT_EQ(s.recordedStart.load(), 1000);
    EXPECT_FALSE(s.fromAtStart.load());
    EXPECT_EQ(s.waterfallSpan.load(), 60000);
    EXPECT_FALSE(scene->needsDataReload());
    EXPECT_EQ(delegate->record().step.load(), 16);
    EXPECT_TRUE(delegate->record().clearHistory.load());
    s.replayMode = false;
    s.liveHistory->close();
}

TEST_F(SpectrumMenuTest, ClearEmptiesTheStoresAndRecordsTheClearInAnOpenLiveStore)
{
    // Puts one 256-point sweep into the 2.4 GHz store and one access point into the list, each
    // under its own lock.
    auto fill = [] {
        RetryLock sweep(app().sweepMutex);
        RetryLock accessPoints(app().accessPointMutex);
        const std::vector<float> levels(256, -60.0f);
        app().sweepStore(HardwareInfo::Band2_4GHz).append(levels.data(), 256, 1);
        app().accessPoints.push_back(std::make_unique<AccessPoint>());
    };
    // True only when both the sweep store and the access-point list are empty.
    auto empty = [] {
        RetryLock sweep(app().sweepMutex);
        RetryLock accessPoints(app().accessPointMutex);
        return app().sweepStore(HardwareInfo::Band2_4GHz).empty() && app().accessPoints.empty();
    };
    SpectrumMenu* menu = openSpectrumMenu();
    ASSERT_NE(menu, nullptr);

    // No live capture database: the stores are emptied all the same.
    HistoryStore* live = app().liveHistory;
    app().liveHistory = nullptr;
    fill();
    tap(menu->widgets().clearButton);
    EXPECT_TRUE(empty());
    EXPECT_EQ(counter(UsageCounters::ClearTraces), 1);

    // An open one gets a traces-cleared event.
    HistoryStore::createAppStores();
    if (!live)
        live = app().liveHistory;
    app().liveHistory = live;
    ASSERT_TRUE(live->create(testsupport::testFolder("menus") + "/live.db"));
    fill();
    tap(menu->widgets().clearButton);
    EXPECT_TRUE(empty());
    EXPECT_EQ(counter(UsageCounters::ClearTraces), 2);
    // Event type 1 is counted as a cleared-traces event. Only the second clear had a database to
    // record into, so the count is 1.
    int clears = 0;
    for (const EventRecord& event : live->readEvents(0, std::numeric_limits<int64_t>::max(), false))
        clears += event.event_type == 1 ? 1 : 0;
    EXPECT_EQ(clears, 1);
    live->close();
}

// A paused replay shows no new sweep after Clear: the cursors' level
// readouts and their ticks on the traces go with the traces.
TEST_F(SpectrumMenuTest, ClearInAPausedReplayTakesTheCursorReadoutsAway)
{
    // The setup is a paused replay in real-time layout with a raw 2.4 GHz trace and a vertical
    // cursor pair, so that no new sweep replaces the cleared one.
    app().replayMode = true;
    app().replayPaused = 1;
    app().spectrum_settings.paneLayout = 0;
    app().spectrum_settings.band = 0;
    app().spectrum_settings.traceKinds[0] = 1; // raw
    app().cursors.on = 1;
    app().cursors.verticalPair = 1;
    {
        RetryLock sweep(app().sweepMutex);
        const std::vector<float> levels(256, -60.0f);
        // One sweep at -60 dBm, stamped with the fixture's current time, gives the cursors a level
        // to read.
        app().sweepStore(HardwareInfo::Band2_4GHz).append(levels.data(), 256, now);
    }
    // The labels show with the bar slid away.
    controller->menuBar()->collapse(false);
    run(0.2f);
    const SceneLabels& labels = scene->labels();
    ASSERT_TRUE(labels.isShown(SceneLabels::MarkerLevel0));
    CursorsLayer* cursors = nullptr;
    for (Node* child : scene->getChildren())
        if (!cursors)
            cursors = dynamic_cast<CursorsLayer*>(child);
    ASSERT_NE(cursors, nullptr);
    // A solid line, 40 dashes and a tick at each cursor.
    const std::size_t withTicks = 1 + 40 + 2;
    ASSERT_EQ(cursors->getDrawNode()->getSegments().size(), withTicks);
    // The readout is the sweep's -60 dBm plus the amplitude offset, with one decimal.
    const std::string offset = "@dBm:" + formatFloat(-60.0f + app().amplitudeOffset(), 1) + "dBm";
    ASSERT_EQ(labels.label(SceneLabels::MarkerLevel0)->getString(), offset);

    SpectrumMenu* menu = openSpectrumMenu();
    ASSERT_NE(menu, nullptr);
    tap(menu->widgets().clearButton);
    closeMenus();
    controller->menuBar()->collapse(false);
    run(0.2f);
    EXPECT_FALSE(app().tracesCleared.load()) << "lowered by the frame";
    ASSERT_TRUE(labels.isShown(SceneLabels::MarkerLevel0));
    // After the clear, the level reads "--" and the difference readout contains no digits.
    EXPECT_EQ(labels.label(SceneLabels::MarkerLevel0)->getString(), "@dBm:--dBm");
    EXPECT_EQ(labels.label(SceneLabels::DeltaLevel0)->getString().find_first_of("0123456789"), std::string::npos)
        << "no difference of levels";
    // Only the two level ticks go; the cursor lines stay.
    EXPECT_EQ(cursors->getDrawNode()->getSegments().size(), withTicks - 2) << "no level ticks";
    app().replayMode = false;
}

TEST_F(SpectrumMenuTest, APickerOpenWhenItsMenuClosesAppliesItsRows)
{
    SpectrumMenu* menu = openSpectrumMenu();
    ASSERT_NE(menu, nullptr);
    tap(menu->widgets().traceButtons[2]);
    ASSERT_NE(topPicker(), nullptr);
    topPicker()->selectRows({2});
    run(0.6f);
    // A touch on the backdrop closes the picker only; dismissing closes
    // everything, the picker reporting before its owner goes.
    controller->dismissMenus(true);
    run(0.6f);
    EXPECT_TRUE(controller->menus().empty());
    EXPECT_EQ(app().spectrum_settings.traceKinds[2], 2);
}

TEST_F(SpectrumMenuTest, SlidersStoreTheirValuesAndSendNothing)
{
    SpectrumMenu* menu = openSpectrumMenu();
    ASSERT_NE(menu, nullptr);
    const SpectrumMenu::Widgets& w = menu->widgets();
    const uint16_t changes = counter(UsageCounters::SettingsChange);
    struct Case {
        ui::Slider* slider;
        int percent;
        float* field;
        float stored;
        ui::Text* label;
        std::string text;
    };
    SpectrumSettings& s = app().spectrum_settings;
    // Each case sets a percent and stores its value: 10 % refresh gives 20 s, 0 % gives the
    // "always" text, 50 % hold gives 1.5 s, 35 % decay gives 3.5 dBm and 100 % averaging gives 4.0
    // s.
    const Case cases[] = {
        {w.refresh.slider, 10, &s.ssidScanInterval, 20.0f, w.refresh.value, "20s"},
        {w.refresh.slider, 0, &s.ssidScanInterval, 0.0f, w.refresh.value, localizedString("SPECTRUM_MENU_REFRESH_ALWAYS")},
        {w.hold.slider, 50, &s.holdTime, 1.5f, w.hold.value, "1.50s"},
        {w.decay.slider, 35, &s.decayAmount, 3.5f, w.decay.value, "3.50dBm"},
        {w.average.slider, 100, &s.averageTime, 4.0f, w.average.value, "4.00s"},
    };
    for (const Case& c : cases) {
        c.slider->setPercent(c.percent);
        menu->onSlider(c.slider, ui::Slider::EventType::ON_PERCENTAGE_CHANGED);
        EXPECT_FLOAT_EQ(*c.field, c.stored) << c.text;
        EXPECT_EQ(c.label->getString(), c.text);
    }
    // A sender that is not a slider is ignored.
    menu->onSlider(w.clearButton, ui::Slider::EventType::ON_PERCENTAGE_CHANGED);
    EXPECT_EQ(counter(UsageCounters::SettingsChange), changes);
    EXPECT_EQ(delegate->record().step.load(), 15);
    EXPECT_FALSE(menu->needsRefresh());
}

TEST_F(SpectrumMenuTest, AlertsOfTheScanButtons)
{
    // The waterfall closes an open access-point table and says so.
    scene->openSSIDTable();
    SpectrumMenu* menu = openSpectrumMenu();
    ASSERT_NE(menu, nullptr);
    // Switching to the waterfall closes the access-point table and shows one alert.
    tap(menu->widgets().waterfallButton);
    EXPECT_FALSE(scene->isSSIDTableOpen());
    EXPECT_EQ(menutest::alertsIn(scene).size(), 1u);
    dismissAlerts();
    closeMenus();

    // An accessory without scanning that replaced one with it: the buttons
    // built for the old one explain, and switching still resends.
    app().spectrum_settings.paneLayout = 2;
    menu = openSpectrumMenu();
    ASSERT_NE(menu, nullptr);
    // The hardware is replaced after the menu was built, so the scan buttons remain. Tapping off
    // shows an alert and still resends the settings without scan mode.
    setHardware([](HardwareInfo& h) { h.supportSsid[0] = h.supportSsid[1] = h.supportSsid[2] = false; });
    resetRequestRecord();
    tap(menu->widgets().ssidOffButton);
    EXPECT_EQ(menutest::alertsIn(scene).size(), 1u);
    EXPECT_EQ(delegate->record().step.load(), 16);
    EXPECT_TRUE(delegate->record().resendSettings.load());
    EXPECT_FALSE(delegate->record().ssidScanMode.load());
    dismissAlerts();

    // The utilization table opens and the alert tells what it lacks.
    app().spectrum_settings.ssidScanOn = true;
    refreshNow(menu);
    // With scanning on but the new hardware unable to scan, the utilization table still opens,
    // together with one alert.
    tap(menu->widgets().utilizationButton);
    EXPECT_TRUE(scene->isSSIDUtilizationTableOpen());
    EXPECT_EQ(menutest::alertsIn(scene).size(), 1u);
}

TEST_F(SpectrumMenuTest, EveryWayOutOfTheUtilizationTableEndsItsSelectionMode)
{
    struct Case {
        const char* name;
        std::function<void()> leave; // the user's touches
    };
    const Case cases[] = {
        {"its close icon", [this] { tap(scene->utilizationTable()->closeButton()); }},
        {"the spectrum menu's channel utilization button",
         [this] {
             tap(openSpectrumMenu()->widgets().utilizationButton);
             closeMenus();
         }},
        {"the spectrum menu's table button",
         [this] {
             tap(openSpectrumMenu()->widgets().ssidTableButton);
             closeMenus();
             EXPECT_TRUE(scene->isSSIDTableOpen());
         }},
        {"the switch to the power view",
         [this] {
             tap(controller->menuBar()->switchButton());
             run(0.1f);
             EXPECT_FALSE(app().isSpectrumMode());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts in spectrum mode with the access-point table closed and the utilization
        // table in EDIT mode.
        app().common_settings.display_mode = 1;
        scene->closeSSIDTable();
        run(0.1f);
        editUtilizationTable();

        c.leave();
        EXPECT_FALSE(scene->isSSIDUtilizationTableOpen());
        // Whichever way the table is left, utilization results must no longer be paused.
        EXPECT_FALSE(app().utilizationPaused.load()) << "the scan results would stand still";
    }
}
