// The menu bar's rules that need no display: battery levels and the
// connection icon's colours, how a release of the fly button or the replay
// handle is read, the power view's run button, and which of the replay
// bar's labels overlap.
#include <gtest/gtest.h>

#include <limits>

#include "MainScene.h"
#include "MenuBar.h"
#include "PlayMenuBar.h"
#include "PowerRunControl.h"
#include "SlideGesture.h"

using namespace cocos2d;

namespace {

TEST(MenuBarRulesTest, BatteryLevelsAndTheirIconColours)
{
    const Color3B green(0, 255, 0), yellow(255, 255, 0), red(255, 0, 0), white(255, 255, 255);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        bool connected;
        float volts;
        int level;
        Color3B colour;
    } cases[] = {
        {true, 5.1f, 4, green},  {true, 4.8f, 3, yellow}, {true, 4.6f, 2, red},
        {true, 4.58f, 1, red},   {true, nan, 0, white},   {false, 5.1f, 0, white},
    };
    for (const auto& c : cases) {
        const int level = MainScene::batteryLevel(c.connected, c.volts);
        EXPECT_EQ(level, c.level) << c.volts;
        EXPECT_EQ(MenuBar::batteryColor(level), c.colour) << c.volts;
    }
}

TEST(MenuBarRulesTest, ReleasesOfAHandleAreTapsSlowDragsOrFlicks)
{
    using Outcome = SlideGesture::Outcome;
    const Vec2 start(500, 30);
    // (seconds, end, dpi, handle position) with the middle of the travel at
    // 480; at 96 dpi a tap stays within 1.92 points.
    const struct {
        double seconds;
        Vec2 end;
        float dpi;
        float position;
        Outcome outcome;
    } cases[] = {
        {0.1, start, 96, 900, Outcome::Tap},
        {0.39, start + Vec2(1.9f, -1.9f), 96, 100, Outcome::Tap},
        {0.39, start + Vec2(3, 0), 300, 100, Outcome::Tap}, // 6 points at 300 dpi
        {0.39, start + Vec2(3, 0), 96, 100, Outcome::Left},  // a slow move: by position
        {0.39, start + Vec2(0, 3), 96, 900, Outcome::Right},
        {0.4, start, 96, 480, Outcome::Left}, // too long for a tap; the middle counts as left
        {0.21, start + Vec2(-300, 0), 96, 481, Outcome::Right},
        {0.2, start + Vec2(40, 0), 96, 100, Outcome::Right}, // a flick goes the finger's way
        {0.05, start + Vec2(-40, 0), 96, 900, Outcome::Left},
        {0.05, start + Vec2(0, 40), 96, 900, Outcome::Left}, // ended at the start's x
    };
    for (const auto& c : cases)
        EXPECT_EQ(SlideGesture::classify(c.seconds, start, c.end, c.dpi, c.position, 480), c.outcome)
            << c.seconds << " s to (" << c.end.x << ", " << c.end.y << ") at " << c.dpi << " dpi";
}

TEST(MenuBarRulesTest, RunButtonStepsThroughRunningPausedAndSingleShot)
{
    using Request = PowerRunControl::Request;
    const struct {
        int state;
        PowerRunControl::Step shortPress, hold, afterHold;
    } cases[] = {
        {0, {1, Request::Pause, false}, {2, Request::None, true}, {0, Request::Resume, false}},
        {1, {0, Request::Resume, false}, {2, Request::None, true}, {1, Request::Pause, false}},
        {2, {2, Request::Rearm, true}, {0, Request::None, false}, {2, Request::Rearm, false}},
        {3, {2, Request::Rearm, true}, {0, Request::None, false}, {2, Request::Rearm, false}},
        {7, {7, Request::None, false}, {7, Request::None, false}, {7, Request::None, false}},
    };
    auto expectStep = [](const PowerRunControl::Step& got, const PowerRunControl::Step& want, const char* what,
                         int state) {
        EXPECT_EQ(got.state, want.state) << what << " from " << state;
        EXPECT_EQ(got.request, want.request) << what << " from " << state;
        EXPECT_EQ(got.countsSingleShot, want.countsSingleShot) << what << " from " << state;
    };
    for (const auto& c : cases) {
        expectStep(PowerRunControl::shortPress(c.state), c.shortPress, "short press", c.state);
        expectStep(PowerRunControl::hold(c.state), c.hold, "hold", c.state);
        expectStep(PowerRunControl::releaseAfterHold(c.state), c.afterHold, "release after the hold", c.state);
    }
    // A hold, then its release, from running: single shot armed and one
    // acquisition asked for; a hold in single shot goes back to running.
    const PowerRunControl::Step held = PowerRunControl::hold(0);
    EXPECT_EQ(PowerRunControl::releaseAfterHold(held.state).request, Request::Rearm);
    EXPECT_EQ(PowerRunControl::releaseAfterHold(PowerRunControl::hold(held.state).state).request, Request::Resume);
}

TEST(MenuBarRulesTest, TheToAndRangeLabelsGiveWayToTheirNeighbours)
{
    const Rect from(100, 40, 40, 12);
    const Rect at(300, 38, 16, 22);
    const struct {
        Rect to, range;
        bool toShown, rangeShown;
    } cases[] = {
        {Rect(200, 40, 40, 12), Rect(160, 30, 30, 12), true, true},
        {Rect(130, 40, 40, 12), Rect(160, 30, 30, 12), false, true}, // to over from
        {Rect(290, 40, 40, 12), Rect(160, 30, 30, 12), false, true}, // to over the at marker
        {Rect(200, 40, 40, 12), Rect(120, 30, 30, 12), true, false}, // range over from
        {Rect(200, 40, 40, 12), Rect(190, 35, 30, 12), true, false}, // range over a shown to
        {Rect(290, 40, 40, 12), Rect(295, 35, 30, 12), false, true}, // over a hidden to only
    };
    for (const auto& c : cases) {
        const PlayMenuBar::LabelVisibility shown = PlayMenuBar::labelVisibility(from, c.to, c.range, at);
        EXPECT_EQ(shown.to, c.toShown) << c.to.origin.x << " / " << c.range.origin.x;
        EXPECT_EQ(shown.range, c.rangeShown) << c.to.origin.x << " / " << c.range.origin.x;
    }
}

} // namespace
