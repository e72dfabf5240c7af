// The measurement menu: its peak and picker rules on their own, then on a
// running main scene its rows by the accessory's bands and scanning, the
// three peak rows by the traces shown (or the waterfall's two directions),
// the pickers and the network-info buttons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AccessoryCommunicationDelegate.h"
#include "AppState.h"
#include "Localization.h"
#include "MenuController.h"
#include "PickerViewMenu.h"
#include "SpectrumMeasureMenu.h"
#include "SpectrumMenuFixture.h"

using namespace cocos2d;

namespace {

AppState& app()
{
    return *AppState::getInstance();
}

class SpectrumMeasureMenuTest : public menutest::SpectrumMenuFixture {
protected:
    SpectrumMeasureMenu* openMeasureMenu() { return open<SpectrumMeasureMenu>(MenuType::SpectrumMeasure); }

    // Title, value, slider percent and whether the slider takes touches.
    struct PeakRow {
        std::string title;
        std::string value;
        int percent;
        bool live;
    };
    static PeakRow peakRow(SpectrumMeasureMenu* menu, int i)
    {
        const auto& row = menu->widgets().peakRows[i];
        return {row.title->getString(), row.value->getString(), row.slider->getPercent(), row.slider->isEnabled()};
    }
    static void expectRow(SpectrumMeasureMenu* menu, int i, const char* titleKey, const std::string& value, int percent,
                          bool live)
    {
        const PeakRow row = peakRow(menu, i);
        EXPECT_EQ(row.title, localizedString(titleKey)) << "row " << i;
        EXPECT_EQ(row.value, value) << "row " << i;
        EXPECT_EQ(row.percent, percent) << "row " << i;
        EXPECT_EQ(row.live, live) << "row " << i;
    }
    static Rect worldBox(Node* node)
    {
        const Vec2 low = node->convertToWorldSpace(Vec2::ZERO);
        const Vec2 high = node->convertToWorldSpace(Vec2(node->getContentSize()));
        return Rect(low.x, low.y, high.x - low.x, high.y - low.y);
    }
    // The box of the ball image a slider shows: the one visible image in
    // the holder beside the bar and the progress images.
    static Rect knobBox(ui::Slider* slider)
    {
        for (Node* part : slider->getChildren()) {
            if (dynamic_cast<Sprite*>(part))
                continue; // the bar or the progress
            for (Node* image : part->getChildren())
                if (image->isVisible())
                    return worldBox(image);
        }
        return Rect::ZERO;
    }
    static void moveSlider(SpectrumMeasureMenu* menu, int i, int percent)
    {
        ui::Slider* slider = menu->widgets().peakRows[i].slider;
        slider->setPercent(percent);
        menu->onPeakSlider(slider, ui::Slider::EventType::ON_PERCENTAGE_CHANGED);
    }
};

} // namespace

TEST(SpectrumMeasureMenuRules, PeakSliders)
{
    const std::pair<int, int> percentToPeaks[] = {{0, 0},  {19, 0}, {20, 1},  {39, 1},  {40, 2},
                                                  {99, 4}, {100, 5}, {-3, 0}, {180, 5}};
    for (const auto& [percent, peaks] : percentToPeaks)
        EXPECT_EQ(SpectrumMeasureMenu::peaksForPercent(percent), peaks) << percent;
    EXPECT_EQ(SpectrumMeasureMenu::percentForPeaks(2), 40);
    EXPECT_EQ(SpectrumMeasureMenu::percentForPeaks(7), 100) << "a stored 7 puts the slider at its end";

    // Counts are stored for kinds 1 to 5 only.
    AppState* state = AppState::getInstance();
    state->resetSettings();
    SpectrumMeasureMenu::setPeakCountForKind(4, 2);
    SpectrumMeasureMenu::setPeakCountForKind(6, 1);
    SpectrumMeasureMenu::setPeakCountForKind(0, 1);
    EXPECT_EQ(state->spectrum_settings.peakCounts[3], 2);
    EXPECT_EQ(SpectrumMeasureMenu::peakCountForKind(4), 2);
    EXPECT_EQ(SpectrumMeasureMenu::peakCountForKind(6), 0);
    EXPECT_EQ(SpectrumMeasureMenu::peakCountForKind(0), 0);
    state->spectrum_settings.peakCounts[0] = 7;
    EXPECT_EQ(SpectrumMeasureMenu::peakCountForKind(1), 7);
    state->resetSettings();
}

TEST(SpectrumMeasureMenuRules, TraceKindsAndGuidePlansOfThePickers)
{
    for (int kind = 0; kind <= 6; ++kind)
        EXPECT_EQ(SpectrumMeasureMenu::traceKindForRow(static_cast<unsigned>(kind)), kind);
    EXPECT_EQ(SpectrumMeasureMenu::traceKindForRow(7), 0);
    EXPECT_EQ(SpectrumMeasureMenu::waveKey(7), "UNKNOWN");
    EXPECT_EQ(SpectrumMeasureMenu::waveKey(3), localizedString("SPECTRUM_WAVE_AVERAGE"));

    // Channel-guide plans of each band's picker, and back.
    using M = SpectrumMeasureMenu;
    EXPECT_EQ(M::planForGuideRow(M::Guide5GHzPicker, 3), 10);
    EXPECT_EQ(M::planForGuideRow(M::Guide5GHzPicker, 0), 0);
    EXPECT_EQ(M::planForGuideRow(M::Guide5GHzPicker, 5), 0) << "beyond the rows";
    EXPECT_EQ(M::planForGuideRow(M::Guide2_4GHzPicker, 7), 7);
    EXPECT_EQ(M::planForGuideRow(M::Guide6GHzPicker, 2), 13);
    EXPECT_EQ(M::guideRowForPlan(M::Guide5GHzPicker, 11), 4u);
    EXPECT_EQ(M::guideRowForPlan(M::Guide5GHzPicker, 3), 0u) << "a 2.4 GHz plan";
    EXPECT_EQ(M::guideRowForPlan(M::Guide6GHzPicker, 12), 1u);
    EXPECT_EQ(M::guideRowForPlan(M::Guide2_4GHzPicker, 8), 0u);
    EXPECT_EQ(M::guideKey(14), "UNKNOWN");
}

TEST_F(SpectrumMeasureMenuTest, RowsFollowTheAccessoryAndScanningAtOpening)
{
    struct Case {
        const char* name;
        bool ssid1, ssid2, has2_4, has5, has6, scanning;
        bool guide2_4, guide5, guide6, info;
    };
    const Case cases[] = {
        {"only the second scan capability", true, false, false, false, false, true, true, false, false, true},
        {"5 GHz sweeps, no scanning", false, false, false, true, true, true, false, true, true, false},
        {"scanning off at opening", true, true, true, true, false, false, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setHardware([&c](HardwareInfo& h) {
            h = HardwareInfo();
            h.supportSsid[1] = c.ssid1;
            h.supportSsid[2] = c.ssid2;
            h.support_2p4GHz = c.has2_4;
            h.support_5GHz = c.has5;
            h.support_6E = c.has6;
        });
        app().spectrum_settings.ssidScanOn = c.scanning;
        SpectrumMeasureMenu* menu = openMeasureMenu();
        ASSERT_NE(menu, nullptr);
        const SpectrumMeasureMenu::Widgets& w = menu->widgets();
        EXPECT_EQ(w.guideRows[0].row != nullptr, c.guide2_4);
        EXPECT_EQ(w.guideRows[1].row != nullptr, c.guide5);
        EXPECT_EQ(w.guideRows[2].row != nullptr, c.guide6);
        EXPECT_EQ(w.ssidInfoRow != nullptr, c.info);
        // The site-evaluation row comes with the access-point one.
        EXPECT_EQ(w.siteEvaluationRow != nullptr, c.info);
        const std::size_t rows = 4 + (c.guide2_4 ? 1 : 0) + (c.guide5 ? 1 : 0) + (c.guide6 ? 1 : 0) + (c.info ? 2 : 0);
        EXPECT_EQ(menu->rows().size(), rows);
        closeMenus();
    }
}

TEST_F(SpectrumMeasureMenuTest, PeakRowsFollowTheTracesShown)
{
    SpectrumSettings& s = app().spectrum_settings;
    s.paneLayout = 0;
    s.traceKinds[0] = 1;
    s.traceKinds[1] = 1; // the same kind again
    s.traceKinds[2] = 4;
    s.peakCounts[0] = 2;
    s.peakCounts[3] = 7; // stored out of range
    SpectrumMeasureMenu* menu = openMeasureMenu();
    ASSERT_NE(menu, nullptr);
    expectRow(menu, 0, "SPECTRUM_MEASURE_PEAKS_RAW_TITLE", "2", 40, true);
    expectRow(menu, 1, "SPECTRUM_MEASURE_PEAKS_NONE_TITLE", "0", 0, false);
    expectRow(menu, 2, "SPECTRUM_MEASURE_PEAKS_MAX_HOLD_TITLE", "7", 100, true);

    // A slider stores the count of its row's kind and updates the row at
    // once, without a refresh or a count.
    const uint16_t changes = app().usageCounters.value(UsageCounters::SettingsChange);
    moveSlider(menu, 0, 39);
    EXPECT_EQ(s.peakCounts[0], 1);
    EXPECT_EQ(peakRow(menu, 0).value, "1");
    moveSlider(menu, 2, 40);
    EXPECT_EQ(s.peakCounts[3], 2);
    moveSlider(menu, 2, 19);
    EXPECT_EQ(s.peakCounts[3], 0);
    EXPECT_FALSE(menu->needsRefresh());
    EXPECT_EQ(app().usageCounters.value(UsageCounters::SettingsChange), changes);

    // A heat map marks no peaks.
    s.traceKinds[0] = 6;
    s.traceKinds[1] = 0;
    refreshNow(menu);
    expectRow(menu, 0, "SPECTRUM_MEASURE_PEAKS_NONE_TITLE", "0", 0, false);
    expectRow(menu, 1, "SPECTRUM_MEASURE_PEAKS_NONE_TITLE", "0", 0, false);

    // A kind from a damaged store is no third state: titled none, a count
    // of 0, the slider live as for any kind but none and the heat map.
    s.traceKinds[0] = 7;
    s.traceKinds[1] = 200;
    s.traceKinds[2] = 200; // the same again
    refreshNow(menu);
    expectRow(menu, 0, "SPECTRUM_MEASURE_PEAKS_NONE_TITLE", "0", 0, true);
    expectRow(menu, 1, "SPECTRUM_MEASURE_PEAKS_NONE_TITLE", "0", 0, true);
    expectRow(menu, 2, "SPECTRUM_MEASURE_PEAKS_NONE_TITLE", "0", 0, false);

    // The waterfall: per row and per column; the third slider stores nothing.
    s.paneLayout = 1;
    s.waterfallPeakCounts[0] = 3;
    s.waterfallPeakCounts[1] = 1;
    refreshNow(menu);
    expectRow(menu, 0, "SPECTRUM_MEASURE_PEAKS_HORZ_TITLE", "3", 60, true);
    expectRow(menu, 1, "SPECTRUM_MEASURE_PEAKS_VERT_TITLE", "1", 20, true);
    expectRow(menu, 2, "SPECTRUM_MEASURE_PEAKS_NONE_TITLE", "0", 0, false);
    moveSlider(menu, 1, 100);
    EXPECT_EQ(s.waterfallPeakCounts[1], 5);
    const std::vector<uint8_t> counts(s.peakCounts, s.peakCounts + 5);
    moveSlider(menu, 2, 100);
    EXPECT_EQ(std::vector<uint8_t>(s.peakCounts, s.peakCounts + 5), counts);
    EXPECT_EQ(s.waterfallPeakCounts[0], 3);
}

// The peak rows' knobs, at either end, stay off the title and the value
// beside them: the longest titles fill their column, and a knob over them
// hid the end of "Max Hold Peaks:" at 0.
TEST_F(SpectrumMeasureMenuTest, APeakRowsKnobLeavesItsTitleAndValueClear)
{
    SpectrumSettings& s = app().spectrum_settings;
    s.paneLayout = 0;
    s.traceKinds[0] = SpectrumSettings::MaxHold;
    s.traceKinds[1] = SpectrumSettings::MinHold;
    s.traceKinds[2] = SpectrumSettings::Average;
    SpectrumMeasureMenu* menu = openMeasureMenu();
    ASSERT_NE(menu, nullptr);
    using SliderRow = MenuLayer::SliderRow;
    struct Case {
        const char* name;
        uint8_t peaks;
        ui::Text* SliderRow::*neighbour;
    };
    const Case cases[] = {{"none: the knob beside the title", 0, &SliderRow::title},
                          {"five: the knob beside the value", 5, &SliderRow::value}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int kind : {SpectrumSettings::MaxHold, SpectrumSettings::MinHold, SpectrumSettings::Average})
            s.peakCounts[kind - 1] = c.peaks;
        refreshNow(menu);
        for (int i = 0; i < SpectrumMeasureMenu::kPeakRowCount; ++i) {
            const SliderRow& row = menu->widgets().peakRows[i];
            const Rect knob = knobBox(row.slider);
            const Rect neighbour = worldBox(row.*c.neighbour);
            ASSERT_GT(knob.size.width, 0.0f);
            EXPECT_FALSE(knob.intersectsRect(neighbour))
                << "row " << i << " (" << row.title->getString() << "): knob x " << knob.getMinX() << " to "
                << knob.getMaxX() << ", beside x " << neighbour.getMinX() << " to " << neighbour.getMaxX();
        }
    }
}

TEST_F(SpectrumMeasureMenuTest, PickersAndButtons)
{
    SpectrumSettings& s = app().spectrum_settings;
    s.ssidScanOn = true;
    s.guide5GHz = 9;
    s.peakMode = 6;
    SpectrumMeasureMenu* menu = openMeasureMenu();
    ASSERT_NE(menu, nullptr);
    const SpectrumMeasureMenu::Widgets& w = menu->widgets();
    EXPECT_EQ(w.guideRows[1].button->getTitleText(), localizedString("SPECTRUM_MEASURE_GUIDE_5GHZ_40MHZ"));
    EXPECT_EQ(w.peaksButton->getTitleText(), localizedString("SPECTRUM_WAVE_HEAT_MAP"));
    EXPECT_TRUE(w.ssidInfoOnButton->isHighlighted());

    // The 5 GHz guide picker opens at its plan, closes on row 3: 80 MHz.
    uint16_t changes = app().usageCounters.value(UsageCounters::SettingsChange);
    tap(w.guideRows[1].button);
    PickerViewMenu* picker = topPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(app().usageCounters.value(UsageCounters::SettingsChange), changes + 1);
    EXPECT_EQ(picker->selectedRows(), std::vector<unsigned>{2});
    EXPECT_EQ(menu->numberOfRows(0), 5u);
    EXPECT_EQ(menu->titleForRow(0, 4), localizedString("SPECTRUM_MEASURE_GUIDE_5GHZ_160MHZ"));
    choose({3});
    EXPECT_EQ(s.guide5GHz, 10);
    EXPECT_EQ(w.guideRows[1].button->getTitleText(), localizedString("SPECTRUM_MEASURE_GUIDE_5GHZ_80MHZ"));

    // The peaks picker: six kinds, a heat map opening on the last.
    tap(w.peaksButton);
    picker = topPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(menu->numberOfRows(0), 6u);
    EXPECT_EQ(picker->currentRows(), std::vector<unsigned>{5});
    choose({4});
    EXPECT_EQ(s.peakMode, 4);

    // A picker reporting no rows writes nothing.
    menu->pickerViewDidClose(nullptr);
    EXPECT_EQ(s.peakMode, 4);

    changes = app().usageCounters.value(UsageCounters::SettingsChange);
    tap(w.ssidInfoOffButton);
    EXPECT_EQ(s.ssidInfoMode, 0);
    EXPECT_TRUE(w.ssidInfoOffButton->isHighlighted());
    tap(w.ssidInfoOnButton);
    EXPECT_EQ(s.ssidInfoMode, 1);
    EXPECT_EQ(app().usageCounters.value(UsageCounters::SettingsChange), changes + 2);

    // Scanning switched off meanwhile: the buttons stay, disabled, the
    // site evaluation's too; back on, they work again.
    ASSERT_NE(w.siteEvaluationButton, nullptr);
    EXPECT_TRUE(w.siteEvaluationButton->isEnabled());
    s.ssidScanOn = false;
    refreshNow(menu);
    EXPECT_FALSE(w.ssidInfoOnButton->isEnabled());
    EXPECT_FALSE(w.siteEvaluationButton->isEnabled());
    s.ssidScanOn = true;
    refreshNow(menu);
    EXPECT_TRUE(w.siteEvaluationButton->isEnabled());
    // Nothing went to the accessory.
    EXPECT_EQ(delegate->record().step.load(), 15);
}
