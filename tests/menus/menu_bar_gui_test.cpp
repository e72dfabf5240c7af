// The menu bar and the replay bar drawn by the running main scene in a real
// window, read back pixel by pixel (TREVALO_TEST_SCREENSHOT_DIR keeps the
// frames).
#include <gtest/gtest.h>

#include <cstdlib>

#include "AppState.h"
#include "MainScene.h"
#include "MenuBar.h"
#include "MenuController.h"
#include "PlayMenuBar.h"
#include "SceneFixture.h"
#include "SceneLabels.h"
#include "WindowFixture.h"

using namespace cocos2d;

namespace {

constexpr int64_t kNow = 1'700'000'000'000;
constexpr int64_t kMinute = 60'000;

class MenuBarDrawingTest : public fwtest::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        FileUtils::getInstance()->setSearchPaths({"res/desktop/sd", "res", ""});
        scenetest::resetAppState(kNow);
        state->recordedStart = kNow - 40 * kMinute;
        state->replayPosition = kNow - 10 * kMinute;
        state->replayFrom = kNow - 30 * kMinute;
        state->replayTo = kNow - 20 * kMinute;
        state->fromAtStart = state->toAtEnd = state->atAtEnd = false;
        state->replayPaused = 1;
    }
    void TearDown() override
    {
        state->replayTrimGuide = false;
        WindowFixture::TearDown();
    }
    void start()
    {
        scene = MainScene::create();
        scene->setClock([] { return kNow; });
        director->runWithScene(scene);
        frames(2);
        ASSERT_NE(bar(), nullptr);
    }
    void frames(int n)
    {
        for (int i = 0; i < n; ++i)
            renderFrame(1.0f / 60.0f);
    }
    MenuBar* bar() const { return MenuController::getInstance()->menuBar(); }
    // Brightness of a pixel at a design point.
    int brightness(float x, float y) const
    {
        const fwtest::Pixel p = frame.at(static_cast<int>(x), static_cast<int>(y));
        return p.r + p.g + p.b;
    }
    bool litIn(const Rect& box) const
    {
        for (int y = static_cast<int>(box.getMinY()); y <= static_cast<int>(box.getMaxY()); ++y)
            for (int x = static_cast<int>(box.getMinX()); x <= static_cast<int>(box.getMaxX()); ++x)
                if (brightness(x, y) > 300)
                    return true;
        return false;
    }
    // A point on the replay bar's track at bar x, in window points.
    Vec2 onTrack(float x) const
    {
        PlayMenuBar* replay = bar()->replayBar();
        return replay->convertToWorldSpace(Vec2(x, replay->getContentSize().height / 2));
    }

    AppState* state = AppState::getInstance();
    MainScene* scene = nullptr;
};

TEST_F(MenuBarDrawingTest, TheBarAndItsCollapsedFormWithTheLabels)
{
    state->common_settings.display_mode = 0; // the power view's scales fill the strip
    state->cursors.on = 0;
    start();
    frame.saveIfRequested("menu-bar-power");
    // Button titles and icons are drawn, the connection icon too.
    EXPECT_TRUE(litIn(bar()->modeButton()->getBoundingBox()));
    Sprite* icon = bar()->connectionIcon();
    EXPECT_TRUE(litIn(Rect(icon->convertToWorldSpace(Vec2::ZERO), icon->getBoundingBox().size)));
    EXPECT_EQ(bar()->liveText()->getOpacity(), 0) << "ten minutes behind the newest data";
    const Label* scale = scene->labels().label(SceneLabels::AmplitudeScale);
    EXPECT_EQ(scale->getOpacity(), 0);

    bar()->collapse(true);
    frames(20);
    frame.saveIfRequested("menu-bar-collapsed");
    EXPECT_EQ(scale->getOpacity(), 255);
    EXPECT_TRUE(litIn(scale->getBoundingBox())) << "the labels show where the bar was";
    EXPECT_TRUE(litIn(Rect(960 - bar()->flyButtonWidth(), 5, bar()->flyButtonWidth() - 1, 65)))
        << "the fly button stays at the right edge";
}

TEST_F(MenuBarDrawingTest, TheReplayBarShowsTheRecordingAndDimsOutsideTheTrimRange)
{
    start();
    frame.saveIfRequested("menu-bar");
    bar()->showReplayBar(false);
    state->replayTrimGuide = true;
    state->replayPaused = 0;
    frames(3);
    frame.saveIfRequested("replay-bar-live");
    PlayMenuBar* replay = bar()->replayBar();
    const float from = replay->fromMarker()->getPositionX();
    const float to = replay->toMarker()->getPositionX();
    const float at = replay->atMarker()->getPositionX();
    ASSERT_LT(from + 20, to);
    // Inside the trim range the recorded part in the paused blue; outside it
    // dimmed; before the recording the grey track.
    const Vec2 inside = onTrack((from + to) / 2);
    const fwtest::Pixel blue = frame.at(static_cast<int>(inside.x), static_cast<int>(inside.y));
    EXPECT_GT(blue.b, 200);
    EXPECT_GT(blue.b, blue.r + 100);
    const Vec2 outside = onTrack((to + at) / 2 + 10);
    const fwtest::Pixel dimmed = frame.at(static_cast<int>(outside.x), static_cast<int>(outside.y));
    EXPECT_LT(dimmed.b, blue.b - 60);
    EXPECT_GT(dimmed.b, dimmed.r);
    const Vec2 before = onTrack(PlayMenuBar::kLeftMargin + replay->trackLength() / 18);
    const fwtest::Pixel grey = frame.at(static_cast<int>(before.x), static_cast<int>(before.y));
    EXPECT_LT(std::abs(grey.r - grey.b), 12);

    // Replaying a capture file with the clock's value 1: the colours the bar
    // calls playing, the newest time as the end label.
    state->replayMode = true;
    state->replayPaused = 1;
    frames(3);
    frame.saveIfRequested("replay-bar-replaying");
    const fwtest::Pixel playing = frame.at(static_cast<int>(inside.x), static_cast<int>(inside.y));
    EXPECT_GT(playing.r, playing.b + 40);
    EXPECT_NEAR(playing.r, 112, 20);
    EXPECT_NE(replay->windowEndLabel()->getString(), "0s");
    ui::Text* end = replay->windowEndLabel();
    EXPECT_TRUE(litIn(Rect(end->convertToWorldSpace(Vec2::ZERO), end->getContentSize())));
}

} // namespace
