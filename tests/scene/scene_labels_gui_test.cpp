// The strip labels drawn by the running main scene in a real window.
#include <gtest/gtest.h>

#include "AppState.h"
#include "MainScene.h"
#include "MenuBar.h"
#include "MenuController.h"
#include "SceneLabels.h"
#include "WindowFixture.h"
#include "support/SceneFixture.h"

using namespace cocos2d;

namespace {

class SceneDrawingTest : public fwtest::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        FileUtils::getInstance()->setSearchPaths({"res/desktop/sd", "res", ""});
        scenetest::resetAppState(1'700'000'000'000);
    }
    // Whether any pixel of the row band y0..y1 between x0 and x1 is lit.
    bool lit(int x0, int x1, int y0, int y1) const
    {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const fwtest::Pixel p = frame.at(x, y);
                if (p.r + p.g + p.b > 200)
                    return true;
            }
        return false;
    }
};

TEST_F(SceneDrawingTest, PowerViewShowsItsScalesInTheStrip)
{
    AppState* state = AppState::getInstance();
    state->common_settings.display_mode = 0;
    state->cursors.on = 1;
    state->hardwareInfo.timeScales = {0.001f};
    MainScene* scene = MainScene::create();
    scene->setClock([] { return int64_t(1'700'000'000'000); });
    director->runWithScene(scene);
    renderFrame(1.0f / 60.0f);
    // The labels show where the bar has slid away.
    MenuBar* bar = MenuController::getInstance()->menuBar();
    ASSERT_NE(bar, nullptr);
    bar->collapse(false);
    for (int i = 0; i < 4; ++i)
        renderFrame(1.0f / 60.0f);
    frame.saveIfRequested("scene-power-labels");
    ASSERT_FALSE(frame.empty());

    const SceneLabels& labels = scene->labels();
    for (SceneLabels::Index index : {SceneLabels::AmplitudeScale, SceneLabels::TimeScale, SceneLabels::MarkerX,
                                     SceneLabels::DeltaLevel0}) {
        const Rect box = labels.label(index)->getBoundingBox();
        EXPECT_TRUE(lit(static_cast<int>(box.getMinX()), static_cast<int>(box.getMaxX()),
                        static_cast<int>(box.getMinY()), static_cast<int>(box.getMaxY())))
            << labels.label(index)->getString();
    }
    // The spectrum view with its cursors off leaves the strip empty.
    state->common_settings.display_mode = 1;
    state->cursors.on = 0;
    for (int i = 0; i < 2; ++i)
        renderFrame(1.0f / 60.0f);
    // (The collapsed bar's fly button stays at the right end.)
    EXPECT_FALSE(lit(0, static_cast<int>(959 - bar->flyButtonWidth()), 2, 72));
}

} // namespace
