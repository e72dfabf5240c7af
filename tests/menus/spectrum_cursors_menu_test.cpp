// The cursor menu in the spectrum and the power view: what its buttons
// store, and the unit rows that follow the shown pair and its unit type.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppState.h"
#include "Localization.h"
#include "MenuController.h"
#include "SpectrumCursors.h"
#include "SpectrumMenuFixture.h"

using namespace cocos2d;

namespace {

AppState& app()
{
    return *AppState::getInstance();
}

CursorSettings& cursors()
{
    return app().cursors;
}

class SpectrumCursorsTest : public menutest::SpectrumMenuFixture {
protected:
    // Mode 1 gives the spectrum view and mode 0 the power view. The mode is set and one frame
    // stepped before the menu opens.
    SpectrumCursors* openCursorMenu(uint8_t displayMode)
    {
        app().common_settings.display_mode = displayMode;
        step(1.0f / 60.0f); // the scene's panes for the view
        return open<SpectrumCursors>(MenuType::SpectrumCursors);
    }

    // The titles of a row's children, in order (labels' texts too).
    static std::vector<std::string> texts(ui::Layout* row)
    {
        // Children that are neither buttons nor labels are skipped, so only the visible titles are
        // compared.
        std::vector<std::string> out;
        for (Node* child : row->getChildren()) {
            if (auto* button = dynamic_cast<ui::Button*>(child))
                out.push_back(button->getTitleText());
            else if (auto* label = dynamic_cast<ui::Text*>(child))
                out.push_back(label->getString());
        }
        return out;
    }
    // Lets the expected rows be written as localization keys, kept in the same order.
    static std::vector<std::string> localized(const std::vector<std::string>& keys)
    {
        std::vector<std::string> out;
        for (const std::string& key : keys)
            out.push_back(localizedString(key));
        return out;
    }
};

} // namespace

TEST_F(SpectrumCursorsTest, ButtonsStoreTheCursorSettings)
{
    SpectrumCursors* menu = openCursorMenu(1);
    ASSERT_NE(menu, nullptr);
    const SpectrumCursors::Widgets& w = menu->widgets();
    // The spectrum view builds four rows, and the power view builds five with its unit-type row.
    EXPECT_EQ(w.unitTypeRow, nullptr) << "no unit types in the spectrum view";
    EXPECT_EQ(menu->rows().size(), 4u);
    EXPECT_TRUE(w.offButton->isHighlighted());
    EXPECT_TRUE(w.verticalButton->isHighlighted());

    struct Case {
        ui::Button* button;
        std::function<void()> check;
    };
    // The order matters because each case starts from the state the one before it left. Horizontal
    // comes before vertical and on comes before off, so each tap changes a stored value. The list
    // ends back on off and vertical, as the menu opened.
    const Case cases[] = {
        {w.onButton, [] { EXPECT_EQ(cursors().on, 1); }},
        {w.horizontalButton,
         [] {
             EXPECT_EQ(cursors().verticalPair, 0);
             EXPECT_EQ(cursors().horizontalPair, 1);
         }},
        {w.trackingButton, [] { EXPECT_EQ(cursors().tracking, 1); }},
        {w.independentButton, [] { EXPECT_EQ(cursors().tracking, 0); }},
        {w.verticalButton,
         [] {
             EXPECT_EQ(cursors().verticalPair, 1);
             EXPECT_EQ(cursors().horizontalPair, 0);
         }},
        {w.offButton, [] { EXPECT_EQ(cursors().on, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button->getTitleText());
        const uint16_t changes = app().usageCounters.value(UsageCounters::SettingsChange);
        tap(c.button);
        c.check();
        EXPECT_TRUE(c.button->isHighlighted()) << "shown selected after the next layout";
        EXPECT_EQ(app().usageCounters.value(UsageCounters::SettingsChange), changes + 1);
    }
    closeMenus();

    // The waterfall has no level pair to choose.
    app().spectrum_settings.paneLayout = 1;
    // With pane layout 1 both pair buttons are disabled, so no pair can be chosen.
    menu = openCursorMenu(1);
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->widgets().horizontalButton->isEnabled());
    EXPECT_FALSE(menu->widgets().verticalButton->isEnabled());
}

TEST_F(SpectrumCursorsTest, TheSpectrumViewShowsTheBaseUnitsOfThePair)
{
    cursors().verticalUnitType = 2; // ratio, set in the power view
    SpectrumCursors* menu = openCursorMenu(1);
    ASSERT_NE(menu, nullptr);
    const SpectrumCursors::Widgets& w = menu->widgets();
    // The spectrum view reports unit type 0 although the stored vertical type is 2 (ratio). Its
    // option row shows the base title with the vertical pair's units, s and Hz.
    EXPECT_EQ(SpectrumCursors::currentUnitType(), 0);
    EXPECT_EQ(texts(w.unitOptionRow), (std::vector<std::string>{localizedString("CURSOR_UNIT_BASE_TITLE"), "s", "Hz"}));

    tap(w.horizontalButton);
    EXPECT_EQ(texts(w.unitOptionRow), (std::vector<std::string>{localizedString("CURSOR_UNIT_BASE_TITLE"), "dBm"}));
    app().common_settings.unitsWatts = 1;
    // Changing `unitsWatts` does not lay the menu out again by itself, so a layout is requested
    // and a frame stepped before the row shows mW.
    menu->setNeedsLayout();
    step(1.0f / 60.0f);
    EXPECT_EQ(texts(w.unitOptionRow), (std::vector<std::string>{localizedString("CURSOR_UNIT_BASE_TITLE"), "mW"}));
    // One segment spans the row.
    const float W = menu->getContentSize().width - menu->padding().left - menu->padding().right;
    EXPECT_FLOAT_EQ(w.firstOptionSegment->getContentSize().width,
                    W - (menu->itemSpacing() + w.unitOptionTitle->getContentSize().width));
}

TEST_F(SpectrumCursorsTest, ThePowerViewsUnitTypesAndReferences)
{
    cursors().verticalUnitType = 2;
    // The vertical pair is stored larger first (0.7, then 0.2), so the reference check below can
    // show the two values being put in order.
    cursors().positions[CursorSettings::Vertical] = {0.7f, 0.2f};
    cursors().positions[CursorSettings::Level] = {0.4f, 0.9f};
    SpectrumCursors* menu = openCursorMenu(0);
    ASSERT_NE(menu, nullptr);
    const SpectrumCursors::Widgets& w = menu->widgets();
    ASSERT_NE(w.unitTypeRow, nullptr);
    EXPECT_EQ(menu->rows().size(), 5u);

    // Vertical pair, ratio.
    EXPECT_EQ(texts(w.unitTypeRow),
              localized({"CURSORS_UNIT_TYPE_BASE", "CURSORS_UNIT_TYPE_PHASE", "CURSORS_UNIT_TYPE_RATIO"}));
    EXPECT_TRUE(w.ratioSegment->isHighlighted());
    EXPECT_EQ(texts(w.unitOptionRow),
              localized({"CURSOR_UNIT_RATIO_TITLE", "CURSOR_UNIT_OPTION_DIVISION", "CURSOR_UNIT_OPTION_CURSOR"}));
    const float W = menu->getContentSize().width - menu->padding().left - menu->padding().right;
    // Three unit types share the row equally, so each segment is W/3 wide and the next one starts
    // exactly W/3 further on, with no gap.
    EXPECT_FLOAT_EQ(w.baseSegment->getContentSize().width, W / 3);
    // The segments of a control touch.
    EXPECT_FLOAT_EQ(w.phaseSegment->getPositionX() - w.baseSegment->getPositionX(), W / 3);

    // Horizontal pair with ratio: grid, no phase.
    cursors().horizontalUnitType = 2;
    tap(w.horizontalButton);
    EXPECT_EQ(texts(w.unitTypeRow), localized({"CURSORS_UNIT_TYPE_BASE", "CURSORS_UNIT_TYPE_RATIO"}));
    // Without phase only two types are left, so each segment is half of W. The ratio options for
    // the horizontal pair offer grid where the vertical pair offers division.
    EXPECT_FLOAT_EQ(w.ratioSegment->getContentSize().width, W * 0.5f);
    EXPECT_EQ(texts(w.unitOptionRow),
              localized({"CURSOR_UNIT_RATIO_TITLE", "CURSOR_UNIT_OPTION_GRID", "CURSOR_UNIT_OPTION_CURSOR"}));

    // Back to the vertical pair: phase returns between base and ratio. Its
    // second option takes the pair as the reference, smaller first.
    tap(w.verticalButton);
    tap(w.phaseSegment);
    EXPECT_EQ(cursors().verticalUnitType, 1);
    EXPECT_EQ(texts(w.unitTypeRow),
              localized({"CURSORS_UNIT_TYPE_BASE", "CURSORS_UNIT_TYPE_PHASE", "CURSORS_UNIT_TYPE_RATIO"}));
    EXPECT_EQ(texts(w.unitOptionRow),
              localized({"CURSOR_UNIT_PHASE_TITLE", "CURSOR_UNIT_OPTION_DIVISION", "CURSOR_UNIT_OPTION_CURSOR"}));
    const uint16_t changes = app().usageCounters.value(UsageCounters::SettingsChange);
    // Option 1 with phase copies the vertical pair into the reference smaller first, so 0.7 and
    // 0.2 are stored as 0.2 then 0.7, and one settings change is counted.
    tap(w.secondOptionSegment);
    EXPECT_EQ(cursors().verticalUnitOption, 1);
    EXPECT_FLOAT_EQ(cursors().positions[CursorSettings::VerticalReference].first, 0.2f);
    EXPECT_FLOAT_EQ(cursors().positions[CursorSettings::VerticalReference].second, 0.7f);
    EXPECT_TRUE(w.secondOptionSegment->isHighlighted());
    EXPECT_EQ(app().usageCounters.value(UsageCounters::SettingsChange), changes + 1);

    // With the base unit the option takes no reference.
    cursors().positions[CursorSettings::VerticalReference] = {0.25f, 0.75f};
    tap(w.baseSegment);
    tap(w.firstOptionSegment);
    EXPECT_EQ(cursors().verticalUnitOption, 0);
    tap(w.secondOptionSegment);
    EXPECT_EQ(cursors().verticalUnitOption, 1);
    EXPECT_FLOAT_EQ(cursors().positions[CursorSettings::VerticalReference].first, 0.25f);
    EXPECT_FLOAT_EQ(cursors().positions[CursorSettings::VerticalReference].second, 0.75f);
}
