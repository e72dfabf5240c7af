// The power view's three menus drawn in a real window, opened by their type
// codes, and read back: each shows its rows over the dimmed scene.
#include <gtest/gtest.h>

#include "AppState.h"
#include "MenuController.h"
#include "MenuFixture.h"
#include "MenuLayer.h"
#include "MenuType.h"
#include "WindowFixture.h"

using namespace cocos2d;

namespace {

// If the window fixture cannot open a real window it marks the test skipped, and SetUp returns
// before touching the director. The scene is a plain dark grey, so the light titles counted below
// stand out from it. The accessory flag is set so the menus are built as they are with an
// accessory connected. TearDown clears it again because AppState is a single shared instance.
class PowerMenusDrawingTest : public fwtest::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        if (IsSkipped())
            return;
        menutest::prepareDirectorForMenus();
        scene = Scene::create();
        scene->addChild(LayerColor::create(Color4B(40, 40, 40, 255)));
        director->runWithScene(scene);
        renderFrame(0.0f);
        MenuController::getInstance()->setScene(scene);
        AppState::getInstance()->accessoryConnected = true;
    }
    void TearDown() override
    {
        AppState::getInstance()->accessoryConnected = false;
        menutest::resetMenuController();
        WindowFixture::TearDown();
    }
    Scene* scene = nullptr;
};

} // namespace

TEST_F(PowerMenusDrawingTest, EachMenuShowsItsRows)
{
    struct Case {
        int type;
        const char* name;
        std::size_t rows;
    };
    // Each case opens a menu by its type code from a bar-like rect and checks its row count: 8, 2
    // and 6.
    for (const Case& c : {Case{MenuType::Trigger, "trigger_menu", 8}, Case{MenuType::Power, "power_menu", 2},
                          Case{MenuType::PowerMeasure, "power_measure_menu", 6}}) {
        MenuController::getInstance()->openMenu(c.type, Rect(430, 0, 100, 75));
        renderFor(0.7f);
        MenuLayer* menu = MenuController::getInstance()->topMenu();
        ASSERT_NE(menu, nullptr) << c.name;
        frame.saveIfRequested(c.name);
        EXPECT_EQ(menu->rows().size(), c.rows) << c.name;
        // Titles: light text inside the menu.
        const Rect box(menu->convertToWorldSpace(Vec2::ZERO), menu->getContentSize());
        int bright = 0;
        // Light pixels are counted inside the menu's box. All three channels must be above 100 to
        // count, which leaves out the dark grey scene and the dimmed backdrop.
        for (int x = static_cast<int>(box.getMinX()); x < static_cast<int>(box.getMaxX()); ++x)
            for (int y = static_cast<int>(box.getMinY()); y < static_cast<int>(box.getMaxY()); ++y) {
                const fwtest::Pixel p = frame.at(x, y);
                bright += p.r > 100 && p.g > 100 && p.b > 100;
            }
        EXPECT_GT(bright, 100) << c.name;
        // Every menu is closed before the next case, so topMenu returns the menu that case opens.
        MenuController::getInstance()->closeAllMenus();
        renderFor(0.1f);
    }
}
