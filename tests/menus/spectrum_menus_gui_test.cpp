// The spectrum menus drawn in a real window and read back: a colour choice
// re-colours a density image whose store gets no new sweep at the next
// frame, and each menu (with the band picker and the power view's cursor
// menu) is drawn whole inside the screen above the bar.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AccessoryCommunicationDelegate.h"
#include "AppState.h"
#include "MainScene.h"
#include "MenuController.h"
#include "MenuDrawing.h"
#include "MenuFixture.h"
#include "PickerViewMenu.h"
#include "RetryLock.h"
#include "RssiLayer.h"
#include "SceneFixture.h"
#include "SpectrumColorMenu.h"
#include "SpectrumMenu.h"
#include "SpectrumMenuFixture.h"
#include "WallClock.h"
#include "WindowFixture.h"

using namespace cocos2d;
using menutest::clickAt;

namespace {

AppState& app()
{
    return *AppState::getInstance();
}

Vec2 middleOf(Node* node)
{
    const Size size = node->getContentSize();
    return node->convertToWorldSpace(Vec2(size.width / 2, size.height / 2));
}

int distance(const fwtest::Pixel& p, int r, int g, int b)
{
    return std::max({std::abs(p.r - r), std::abs(p.g - g), std::abs(p.b - b)});
}

class SpectrumMenusDrawingTest : public fwtest::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        if (IsSkipped())
            return;
        menutest::prepareDirectorForMenus();
        scenetest::resetAppState(nowMilliseconds());
        {
            RetryLock lock(app().sweepMutex);
            app().hardwareInfo = menutest::SpectrumMenuFixture::fullHardware();
        }
    }

    void TearDown() override
    {
        menutest::resetMenuController();
        app().accessoryConnected = false;
        WindowFixture::TearDown();
        delegate.reset();
    }

    void expectDrawn(const char* name)
    {
        menutest::expectMenuDrawn(frame, MenuController::getInstance()->topMenu(), name);
    }

    std::unique_ptr<AccessoryCommunicationDelegate> delegate;
};

} // namespace

TEST_F(SpectrumMenusDrawingTest, AColourChoiceRecoloursAPausedDensityImageAtTheNextFrame)
{
    Scene* scene = Scene::create();
    app().spectrum_settings.traceKinds[0] = 6;
    app().spectrum_settings.colorMap = 0;
    app().spectrum_settings.waterfallColorMap = 0;
    app().visibleRangeBottom = -90.0f;
    app().visibleRangeTop = -10.0f;
    // 256 rows over 510 points: row r at y = 80 + 2r.
    RssiLayer* layer = RssiLayer::create();
    layer->setBandSub1GHz(false);
    layer->setBand2_4GHz(true);
    layer->setBand5GHz(false);
    layer->setBand6GHz(false);
    layer->setPosition(Vec2(100, 80));
    layer->setContentSize(Size(510, 510));
    scene->addChild(layer);
    {
        // 25 sweeps at -50 dBm fill row 128; no sweep comes after them.
        RetryLock lock(app().sweepMutex);
        SweepStore& store = app().sweepStore(HardwareInfo::Band2_4GHz);
        const std::vector<float> levels(256, -50.0f);
        for (int i = 0; i < 25; ++i)
            store.append(levels.data(), 256, i);
        store.rebuildDensity(256, -90.0f, -10.0f);
    }
    director->runWithScene(scene);
    renderFrame(0.0f);
    MenuController* controller = MenuController::getInstance();
    controller->setScene(scene);
    renderFor(0.1f);
    const int x = 100 + 255;
    const int occupied = 80 + 2 * 128;
    const int counted = 80 + 2 * 60;
    EXPECT_LE(distance(frame.at(x, occupied), 255, 0, 0), 3) << "rainbow's top: red";
    EXPECT_LE(distance(frame.at(x, counted), 85, 0, 0), 3);

    controller->openMenu(MenuType::SpectrumColor, Rect(800, 0, 80, 75));
    renderFor(0.6f);
    auto* menu = dynamic_cast<SpectrumColorMenu*>(controller->topMenu());
    ASSERT_NE(menu, nullptr);
    expectDrawn("spectrum_color_menu");
    clickAt(middleOf(menu->button(1)));
    controller->closeAllMenus();
    renderFrame();
    frame.saveIfRequested("density_fire");
    // Fire's top is white; the counted rows show the fill over black at the
    // same strength as before: the counts were not summed again.
    EXPECT_LE(distance(frame.at(x, occupied), 255, 255, 255), 3);
    EXPECT_LE(distance(frame.at(x, counted), 85, 85, 85), 3);
}

TEST_F(SpectrumMenusDrawingTest, EachMenuIsDrawnInsideTheScreen)
{
    app().accessoryConnected = true; // with the attenuation rows
    app().spectrum_settings.paneLayout = 0;
    delegate = std::make_unique<AccessoryCommunicationDelegate>();
    delegate->stopWorker();
    MainScene* scene = MainScene::create();
    scene->setAccessoryDelegate(delegate.get());
    director->runWithScene(scene);
    renderFrame(0.0f);
    MenuController* controller = MenuController::getInstance();
    controller->setScene(scene);
    renderFor(0.1f);

    struct Case {
        int type;
        const char* name;
    };
    for (const Case& c : {Case{MenuType::Spectrum, "spectrum_menu"}, Case{MenuType::SpectrumMeasure, "measure_menu"},
                          Case{MenuType::SpectrumColor, "color_menu"}, Case{MenuType::SpectrumCursors, "cursors_menu"}}) {
        controller->openMenu(c.type, Rect(440, 0, 80, 75));
        renderFor(0.6f);
        expectDrawn(c.name);
        if (c.type == MenuType::Spectrum) {
            auto* menu = dynamic_cast<SpectrumMenu*>(controller->topMenu());
            ASSERT_NE(menu, nullptr);
            clickAt(middleOf(menu->widgets().bandButton));
            renderFor(0.6f);
            ASSERT_NE(dynamic_cast<PickerViewMenu*>(controller->topMenu()), nullptr);
            expectDrawn("band_picker");
        }
        controller->closeAllMenus();
        renderFor(0.1f);
    }

    // The power view's cursor menu, with its unit types.
    app().common_settings.display_mode = 0;
    renderFor(0.1f);
    controller->openMenu(MenuType::SpectrumCursors, Rect(440, 0, 80, 75));
    renderFor(0.6f);
    expectDrawn("power_cursors_menu");
}
