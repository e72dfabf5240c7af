// The demo menu: the maps between picker rows, model codes and signal codes
// on their own, then on a running main scene (no accessory, a real
// delegate with its worker stopped) the pickers it opens and what a choice
// asks of the delegate.
#include <gtest/gtest.h>

#include <vector>

#include "AccessoryCommunicationDelegate.h"
#include "AppState.h"
#include "DemoMenu.h"
#include "DemoSettings.h"
#include "Localization.h"
#include "MenuBar.h"
#include "MenuController.h"
#include "PickerViewMenu.h"
#include "SpectrumMenuFixture.h"

using namespace cocos2d;

namespace {

AppState& app()
{
    return *AppState::getInstance();
}

// Runs the demo menu on a live main scene with the fixture's delegate. Its helpers open the menu,
// set the stored demo codes and read the delegate's request record.
class DemoMenuTest : public menutest::SpectrumMenuFixture {
protected:
    // From the bar's Demo button (shown without an accessory).
    DemoMenu* openDemo()
    {
        tap(controller->menuBar()->demoButton());
        run(0.6f);
        return dynamic_cast<DemoMenu*>(controller->topMenu());
    }
    // Writes both stored codes directly, without normalising them, so a test can start from a pair
    // the menu would not produce itself.
    void setDemo(uint8_t model, uint8_t signal)
    {
        app().demo.demoModel = model;
        app().demo.demoSignal = signal;
    }
    // The picker's rows as shown.
    std::vector<std::string> pickerTitles(DemoMenu* menu)
    {
        // Reads the titles of column 0 only, one per row the menu reports.
        std::vector<std::string> titles;
        for (unsigned row = 0; row < menu->numberOfRows(0); ++row)
            titles.push_back(menu->titleForRow(0, row));
        return titles;
    }
    AccessoryCommunicationDelegate::Record& record() { return delegate->record(); }
};

} // namespace

// Rows 3 and 4 swap model codes (row 3 is model 4, row 4 is model 3), so a row and its model
// differ there. Out-of-range inputs fall back to model 0 or row 0. An unknown key comes back as
// the literal "Unknown", not as a localized string.
TEST(DemoMenuRules, ModelsAndRows)
{
    const int models[] = {0, 1, 2, 4, 3, 5, 6};
    for (unsigned row = 0; row < 7; ++row) {
        EXPECT_EQ(DemoMenu::rowToModel(row), models[row]) << row;
        EXPECT_EQ(DemoMenu::modelToRow(models[row]), row) << row;
    }
    EXPECT_EQ(DemoMenu::rowToModel(7), 0);
    EXPECT_EQ(DemoMenu::modelToRow(9), 0u);
    EXPECT_EQ(DemoMenu::hardwareKey(4), localizedString("DEMO_HDWR_ZENTRIX_433MHZ"));
    EXPECT_EQ(DemoMenu::hardwareKey(7), "Unknown");
    EXPECT_EQ(DemoMenu::signalTypeKey(11), localizedString("DEMO_SIGNAL_TYPE_433MHZ"));
    EXPECT_EQ(DemoMenu::signalTypeKey(12), "Unknown");
}

// Each model offers its own list of signal codes, and model 7 offers none. signalToRow maps a code
// the model lacks to row 0.
TEST(DemoMenuRules, SignalsOfEachModel)
{
    struct Case {
        int model;
        std::vector<int> signals;
    };
    const Case cases[] = {{0, {0, 1, 2, 3}}, {1, {0, 1, 2, 3}},          {2, {0, 1}}, {3, {4, 5, 6, 7, 8, 9}},
                          {4, {10, 11}},     {5, {0, 1}},                {6, {1}},    {7, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        ASSERT_EQ(DemoMenu::signalCount(c.model), c.signals.size());
        for (unsigned row = 0; row < c.signals.size(); ++row) {
            EXPECT_EQ(DemoMenu::rowToSignal(c.model, row), c.signals[row]);
            EXPECT_EQ(DemoMenu::signalToRow(c.model, c.signals[row]), row) << "preset row";
        }
        EXPECT_EQ(DemoMenu::signalToRow(c.model, 200), 0u);
    }
    // For these out-of-range rows and this unknown model, the result is the first code the model
    // lists, or 0.
    EXPECT_EQ(DemoMenu::rowToSignal(0, 4), 0) << "beyond the rows";
    EXPECT_EQ(DemoMenu::rowToSignal(6, 3), 1) << "model 6 always gives Wi-Fi";
    EXPECT_EQ(DemoMenu::rowToSignal(9, 0), 0);
    EXPECT_EQ(DemoMenu::signalToRow(4, 10), 0u);
    EXPECT_EQ(DemoMenu::signalToRow(4, 11), 1u);
}

// A signal the model lacks is replaced by 1 for models 0, 1, 2, 5 and 6, and by the first listed
// code for models 3 (4) and 4 (10). Unknown model 9 leaves its signal as it is.
TEST(DemoMenuRules, NormalizeKeepsTheSignalWithinTheModel)
{
    struct Case {
        uint8_t model, signal;
        uint8_t expected;
    };
    const Case cases[] = {
        {0, 3, 3}, {0, 4, 1}, {1, 0, 0},  {1, 11, 1}, {2, 1, 1},  {2, 3, 1},   {5, 2, 1},    {6, 0, 0},
        {6, 7, 1}, {3, 9, 9}, {3, 3, 4},  {3, 10, 4}, {4, 11, 11}, {4, 9, 10}, {4, 1, 10},   {9, 5, 5},
    };
    for (const Case& c : cases) {
        DemoSettings demo;
        demo.demoModel = c.model;
        demo.demoSignal = c.signal;
        // The return value reports whether the signal was changed; the model is never touched.
        EXPECT_EQ(DemoMenu::normalizeSignalType(demo), c.expected != c.signal) << int(c.model) << "/" << int(c.signal);
        EXPECT_EQ(demo.demoSignal, c.expected) << int(c.model) << "/" << int(c.signal);
        EXPECT_EQ(demo.demoModel, c.model);
    }
}

// From 0/3 the choices run one after another, so each starts from the previous pair. Row 2 gives
// model 2, whose signal 3 becomes 1; row 3 gives model 4, whose 1 becomes 10; row 4 gives model 3,
// whose 10 becomes 4; row 6 gives model 6, whose 4 becomes 1.
TEST_F(DemoMenuTest, AModelFromThePickerRestartsTheDemoWithASignalItOffers)
{
    setDemo(0, 3);
    DemoMenu* menu = openDemo();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->widgets().hardwareButton->getTitleText(), localizedString("DEMO_HDWR_ZENTRIX"));
    EXPECT_EQ(menu->widgets().signalButton->getTitleText(), localizedString("DEMO_SIGNAL_TYPE_DSSS"));

    struct Case {
        unsigned row;
        uint8_t model, signal;
    };
    // Model 2 keeps 0 and 1 only; row 3 is the 433 MHz model (code 4); row 4
    // the 900 MHz one.
    const Case cases[] = {{2, 2, 1}, {3, 4, 10}, {4, 3, 4}, {6, 6, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        resetRequestRecord();
        record().discovered = true;
        tap(menu->widgets().hardwareButton);
        run(0.6f);
        ASSERT_NE(topPicker(), nullptr);
        EXPECT_EQ(menu->openPicker(), DemoMenu::HardwarePicker);
        EXPECT_EQ(pickerTitles(menu).size(), 7u);
        EXPECT_EQ(topPicker()->currentRows(), std::vector<unsigned>{DemoMenu::modelToRow(app().demo.demoModel)})
            << "turned to the current model";
        choose({c.row});
        EXPECT_EQ(app().demo.demoModel, c.model);
        EXPECT_EQ(app().demo.demoSignal, c.signal);
        EXPECT_EQ(record().step.load(), 0) << "discovery starts over";
        EXPECT_FALSE(record().discovered);
        EXPECT_FALSE(record().requestPending);
        EXPECT_EQ(menu->widgets().hardwareButton->getTitleText(), DemoMenu::hardwareKey(c.model));
        EXPECT_EQ(menu->widgets().signalButton->getTitleText(), DemoMenu::signalTypeKey(c.signal));
    }

    // The model already chosen: nothing changes, nothing is sent.
    resetRequestRecord();
    tap(menu->widgets().hardwareButton);
    run(0.6f);
    choose({DemoMenu::modelToRow(6)});
    // The step still reads 15, the value left after resetRequestRecord when nothing was asked, so
    // discovery did not start over.
    EXPECT_EQ(record().step.load(), 15);
    // One press of the bar's Demo button plus five picker choices (four cases and this one) give
    // 6.
    EXPECT_EQ(app().usageCounters.value(UsageCounters::SettingsChange), 6) << "the bar's press and each picker";
}

// A new signal on model 3 or 4 restarts discovery (step 0). A new signal on model 0 sets step 16
// with a pending request, resent settings and cleared history. Choosing the current signal, or
// model 6's single row, leaves the step at 15.
TEST_F(DemoMenuTest, ASignalRestartsTheSub1GHzDemoAndResendsTheSettingsOfTheOthers)
{
    struct Case {
        const char* name;
        uint8_t model, signal;
        unsigned row;
        uint8_t expected;
        int step;
    };
    const Case cases[] = {
        {"900 MHz: 4 to 6", 3, 4, 2, 6, 0},
        {"433 MHz: 10 to 11", 4, 10, 1, 11, 0},
        {"Wi-Fi model: 1 to 2", 0, 1, 2, 2, 16},
        {"the signal already chosen", 0, 2, 2, 2, 15},
        {"model 6: its one row", 6, 1, 0, 1, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setDemo(c.model, c.signal);
        resetRequestRecord();
        DemoMenu* menu = openDemo();
        ASSERT_NE(menu, nullptr);
        tap(menu->widgets().signalButton);
        run(0.6f);
        ASSERT_NE(topPicker(), nullptr);
        EXPECT_EQ(menu->openPicker(), DemoMenu::SignalPicker);
        EXPECT_EQ(topPicker()->currentRows(), std::vector<unsigned>{DemoMenu::signalToRow(c.model, c.signal)});
        choose({c.row});
        EXPECT_EQ(app().demo.demoSignal, c.expected);
        EXPECT_EQ(app().demo.demoModel, c.model);
        EXPECT_EQ(record().step.load(), c.step);
        if (c.step == 16) {
            EXPECT_TRUE(record().requestPending && record().resendSettings && record().clearHistory);
        }
        // Closed so the next case's openDemo starts again from the bar.
        closeMenus();
    }
}

// With stored model 9 and signal 14, neither code is in the tables, so both titles show "Unknown"
// and the signal picker has no rows.
TEST_F(DemoMenuTest, AnUnknownStoredModelShowsUnknownAndAnEmptySignalPicker)
{
    setDemo(9, 14);
    DemoMenu* menu = openDemo();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->widgets().hardwareButton->getTitleText(), "Unknown");
    EXPECT_EQ(menu->widgets().signalButton->getTitleText(), "Unknown");
    tap(menu->widgets().signalButton);
    run(0.6f);
    EXPECT_EQ(menu->numberOfRows(0), 0u);
    choose({0});
    EXPECT_EQ(app().demo.demoSignal, 14) << "an empty wheel chose nothing";
    EXPECT_EQ(record().step.load(), 15);

    // A model from the picker brings both codes back into the tables.
    tap(menu->widgets().hardwareButton);
    run(0.6f);
    // The wheel sits on row 0 because modelToRow gives 0 for unknown model 9. Choosing row 1 sets
    // model 1, and its missing signal 14 is normalised to 1.
    EXPECT_EQ(topPicker()->currentRows(), std::vector<unsigned>{0});
    choose({1});
    EXPECT_EQ(app().demo.demoModel, 1);
    EXPECT_EQ(app().demo.demoSignal, 1);
    EXPECT_EQ(record().step.load(), 0);
}
