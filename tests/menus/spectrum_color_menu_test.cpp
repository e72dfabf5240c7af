// The colour menu: one map for the density image and the waterfall, and
// every band's pictures marked for painting again.
#include <gtest/gtest.h>

#include "AppState.h"
#include "MenuController.h"
#include "RetryLock.h"
#include "SpectrumColorMenu.h"
#include "SpectrumMenuFixture.h"

using namespace cocos2d;

namespace {

AppState& app()
{
    return *AppState::getInstance();
}

// Clears all three redraw flags of each of the four bands, under the sweep mutex, so that anything
// raised afterwards can only come from the press being tested.
void lowerPictureFlags()
{
    RetryLock lock(app().sweepMutex);
    for (int band = 0; band < 4; ++band) {
        SweepStore& store = app().sweepStore(band);
        store.newData = false;
        store.density.densityChanged = false;
        store.density.rebuild = false;
    }
}

// A band counts only when all three flags are up, so a result of 4 means every band was fully
// marked and a band with only some flags raised adds nothing.
int bandsMarked()
{
    RetryLock lock(app().sweepMutex);
    int marked = 0;
    for (int band = 0; band < 4; ++band) {
        const SweepStore& store = app().sweepStore(band);
        marked += store.newData && store.density.densityChanged && store.density.rebuild ? 1 : 0;
    }
    return marked;
}

// Turns the centre of the node's content box into world coordinates, the point `clickAt` presses.
Vec2 middleOf(Node* node)
{
    const Size size = node->getContentSize();
    return node->convertToWorldSpace(Vec2(size.width / 2, size.height / 2));
}

class SpectrumColorMenuTest : public menutest::SpectrumMenuFixture {};

} // namespace

TEST_F(SpectrumColorMenuTest, AChoiceSetsBothMapsAndMarksEveryBand)
{
    app().spectrum_settings.waterfallColorMap = 4; // grey, not offered
    app().spectrum_settings.colorMap = 4;
    auto* menu = open<SpectrumColorMenu>(MenuType::SpectrumColor);
    ASSERT_NE(menu, nullptr);
    // With both maps on a code no button offers, no button is highlighted and every button still
    // accepts a press.
    for (int code = 0; code < SpectrumColorMenu::kMapCount; ++code) {
        EXPECT_FALSE(menu->button(code)->isHighlighted()) << code;
        EXPECT_TRUE(menu->button(code)->isEnabled()) << code;
    }
    EXPECT_EQ(menu->button(2)->getTitleText(), "X-RAY");

    // The second pass presses the map that is already chosen, and it still counts one settings
    // change and marks all four bands again.
    for (int press = 0; press < 2; ++press) {
        // Pressing FIRE, and pressing it again.
        SCOPED_TRACE(press);
        lowerPictureFlags();
        const uint16_t changes = app().usageCounters.value(UsageCounters::SettingsChange);
        // Read before the next frame, whose layers take the flags down.
        menutest::clickAt(middleOf(menu->button(1)));
        EXPECT_EQ(app().spectrum_settings.waterfallColorMap, 1);
        EXPECT_EQ(app().spectrum_settings.colorMap, 1);
        EXPECT_EQ(bandsMarked(), 4);
        EXPECT_EQ(app().usageCounters.value(UsageCounters::SettingsChange), changes + 1);
        step(1.0f / 60.0f);
        // The highlight is checked only after a frame has been stepped.
        EXPECT_TRUE(menu->button(1)->isHighlighted());
        EXPECT_FALSE(menu->button(0)->isHighlighted());
    }
}
