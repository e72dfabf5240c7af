// What the main scene does with the menu bar every frame: the strip labels
// show as far as the bar has slid away, the LIVE text follows the play
// position, and the bar lives as long as the scene is attached.
#include <gtest/gtest.h>

#include <limits>

#include "AppState.h"
#include "MainScene.h"
#include "MenuBar.h"
#include "MenuController.h"
#include "SceneLabels.h"
#include "support/SceneFixture.h"

using namespace cocos2d;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class SceneMenuBarTest : public scenetest::SceneFixture {
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        state->common_settings.display_mode = 0; // the power view shows its scales
        state->cursors.on = 0;
        scene = startMainScene();
    }
    MenuBar* bar() const { return MenuController::getInstance()->menuBar(); }
    uint8_t scaleOpacity() const { return scene->labels().label(SceneLabels::AmplitudeScale)->getOpacity(); }

    AppState* state = AppState::getInstance();
    MainScene* scene = nullptr;
};

TEST_F(SceneMenuBarTest, TheLabelsFadeInAsTheBarSlidesAway)
{
    ASSERT_NE(bar(), nullptr);
    EXPECT_EQ(bar()->getParent(), scene);
    EXPECT_EQ(scaleOpacity(), 0) << "covered by the bar";

    bar()->collapse(true);
    step(0.1f);
    step(kFrame);
    const uint8_t halfway = scaleOpacity();
    EXPECT_GT(halfway, 0);
    EXPECT_LT(halfway, 255);
    step(0.2f);
    step(kFrame);
    EXPECT_FLOAT_EQ(bar()->expandedPercent(), 0);
    EXPECT_EQ(scaleOpacity(), 255);
    // The time scale keeps clear of the fly button at the right end.
    const Label* span = scene->labels().label(SceneLabels::TimeScale);
    EXPECT_LE(span->getBoundingBox().getMaxX(), 960 - bar()->flyButtonWidth());

    bar()->expand(false);
    step(kFrame);
    EXPECT_EQ(scaleOpacity(), 0);
}

TEST_F(SceneMenuBarTest, TheLiveTextShowsWithinThreeSecondsOfTheNewestData)
{
    Node* live = bar()->liveText();
    state->atAtEnd = false;
    state->replayPaused = 1;
    state->recordedStart = now - 3600000;
    const struct {
        bool replay;
        int64_t behind;
        uint8_t opacity;
    } cases[] = {{false, 0, 255}, {false, 3000, 255}, {false, 3001, 0}, {true, 0, 0}};
    for (const auto& c : cases) {
        state->replayMode = c.replay;
        state->recordedEnd = now;
        state->replayPosition = now - c.behind;
        step(kFrame);
        EXPECT_EQ(live->getOpacity(), c.opacity) << c.behind << (c.replay ? " replaying" : "");
    }
    // Stamps of a damaged capture file: no overflow, no LIVE during a replay.
    state->recordedStart = std::numeric_limits<int64_t>::min();
    state->replayPosition = std::numeric_limits<int64_t>::min();
    state->recordedEnd = std::numeric_limits<int64_t>::min() + 10;
    step(kFrame);
    EXPECT_EQ(live->getOpacity(), 0);
}

TEST_F(SceneMenuBarTest, TheSceneFeedsTheConnectionAndTheViewToTheBar)
{
    state->accessoryConnected = true;
    state->batteryVoltage = 5.1f;
    step(kFrame);
    EXPECT_TRUE(bar()->isAccessoryConnected());
    EXPECT_EQ(bar()->currentBatteryLevel(), 4);
    EXPECT_EQ(bar()->connectionIcon()->getColor(), Color3B(0, 255, 0));

    // A view changed behind the bar's back (a restored capture) re-titles it.
    state->common_settings.display_mode = 1;
    state->displayModeChanged = true;
    step(kFrame);
    EXPECT_FALSE(state->displayModeChanged.load());
    EXPECT_EQ(bar()->modeButton()->getNormalFile().file, "SpectrumIconUnselected.png");
}

} // namespace
