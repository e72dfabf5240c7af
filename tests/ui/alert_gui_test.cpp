// The alert drawn in a real window: the scene behind it dimmed to half, the
// lit panel with its buttons at the centre.
#include <gtest/gtest.h>

#include "AlertViewLayer.h"
#include "AppState.h"
#include "WindowFixture.h"

using namespace cocos2d;

namespace {

class AlertDrawingTest : public fwtest::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        FileUtils::getInstance()->setSearchPaths({"res/desktop/sd", "res", ""});
        AppState::getInstance()->sizeClass = 3;
    }
};

TEST_F(AlertDrawingTest, DimsTheSceneAndLightsThePanel)
{
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B(200, 200, 200, 255)));
    director->runWithScene(scene);
    renderFrame(0.0f);
    AlertViewLayer* alert = AlertViewLayer::create("Battery low", "The accessory's battery is low.", "Cancel",
                                                   {"OK", "Website"});
    alert->show();
    for (int i = 0; i < 30; ++i)
        renderFrame(1.0f / 60.0f);
    frame.saveIfRequested("alert");
    ASSERT_FALSE(frame.empty());

    // Far from the panel and its spotlight: the grey behind at half.
    const fwtest::Pixel corner = frame.at(5, 5);
    EXPECT_NEAR(corner.r, 100, 6);
    EXPECT_NEAR(corner.g, 100, 6);
    // The panel stands out from the dimmed scene around it.
    const fwtest::Pixel centre = frame.at(480, 320);
    EXPECT_GT(std::abs(centre.r - corner.r) + std::abs(centre.g - corner.g) + std::abs(centre.b - corner.b), 30);
}

} // namespace
