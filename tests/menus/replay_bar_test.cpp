// The replay bar in the running main scene: what it shows of the timeline,
// and what drags of its markers commit, driven by scripted mouse input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>

#include "AppState.h"
#include "HistoryStore.h"
#include "MainScene.h"
#include "MenuBar.h"
#include "MenuController.h"
#include "MenuFixture.h"
#include "PlayMenuBar.h"
#include "ReplayTrack.h"
#include "TestScratch.h"
#include "ValueFormat.h"
#include "BarFixture.h"

using namespace cocos2d;
using menutest::moveTo;
using menutest::pressAt;
using menutest::releaseAt;

namespace {

constexpr int64_t kMinute = 60'000;
constexpr float kFrame = 1.0f / 60.0f;

class ReplayBarTest : public menutest::BarFixture {
protected:
    void SetUp() override
    {
        BarFixture::SetUp();
        // A live store, so that a reload request can be seen going out.
        HistoryStore::createAppStores();
        ASSERT_TRUE(state->liveHistory->create(testsupport::scratchPath("live.db")));
        scene->processData();
        ASSERT_FALSE(scene->needsDataReload());

        // 40 minutes recorded, paused 10 minutes back, the trim range whole.
        state->recordedStart = now - 40 * kMinute;
        state->replayPaused = 1;
        state->atAtEnd = false;
        state->replayPosition = now - 10 * kMinute;
        bar()->showReplayBar(false);
        step(kFrame, 2);
        replay = bar()->replayBar();
        ASSERT_GT(replay->trackLength(), 0);
    }
    void TearDown() override
    {
        state->liveHistory->close();
        BarFixture::TearDown();
    }

    ReplayTrack track() const
    {
        return ReplayTrack(PlayMenuBar::kLeftMargin, replay->trackLength(), state->recordedStart.load(),
                           state->recordedEnd.load());
    }
    // A point of the bar in world space.
    Vec2 world(float x, float y) const { return replay->convertToWorldSpace(Vec2(x, y)); }
    Vec2 world(Node* node) const { return centreOf(node); }
    // A drag of a marker to x (bar space; a marker moves only while the
    // finger is over the track) in four moves over half a second. No frame
    // runs after the release.
    void dragMarker(Node* marker, float x)
    {
        const Vec2 from = world(marker);
        drag(from, from + Vec2(x - marker->getPositionX(), 0), 500);
    }
    void commitWritten(bool expected)
    {
        EXPECT_EQ(scene->needsDataReload(), expected);
        if (expected)
            scene->processData();
    }

    AppState* state = AppState::getInstance();
    PlayMenuBar* replay = nullptr;
};

TEST_F(ReplayBarTest, TheTrackShowsTheWindowThePlayPositionAndTheWaterfallSpan)
{
    const ReplayTrack axis = track();
    EXPECT_EQ(replay->windowStartLabel()->getString(), "45m");
    EXPECT_EQ(replay->windowEndLabel()->getString(), "0s");
    // On the nearest pixel (the view is one pixel a point).
    EXPECT_NEAR(replay->atMarker()->getPositionX(), axis.x(now - 10 * kMinute), 0.5);
    EXPECT_NEAR(replay->spanEndMarker()->getPositionX(), axis.x(now - 10 * kMinute), 0.5);
    EXPECT_NEAR(replay->spanStartMarker()->getPositionX(), axis.x(now - 15 * kMinute), 0.5);
    EXPECT_EQ(replay->spanStartMarker()->getRotation(), 0);
    // Without the trim guide the range markers and their labels are hidden.
    for (Node* node : std::initializer_list<Node*>{replay->fromMarker(), replay->toMarker(), replay->fromLabel(),
                                                   replay->toLabel(), replay->rangeLabel()})
        EXPECT_EQ(node->getOpacity(), 0);
    // The waterfall's span reaching before the window: its marker on its side
    // at the left end.
    state->waterfallSpan = 3 * 3600 * 1000;
    step(kFrame);
    EXPECT_EQ(replay->spanStartMarker()->getPositionX(), PlayMenuBar::kLeftMargin);
    EXPECT_EQ(replay->spanStartMarker()->getRotation(), -90);
    // The clock's value 1: the play image tinted and the markers in the
    // colours the bar calls playing.
    EXPECT_EQ(replay->playButton()->getNormalFile().file, "TimeBarPlay.png");
    EXPECT_EQ(replay->atMarker()->getColor(), Color3B(209, 188, 49));

    // A capture file: no window length, the newest time as a local date.
    state->replayMode = true;
    state->recordedEnd = 1'700'000'000'000;
    state->recordedStart = 1'700'000'000'000 - 4 * 3600 * 1000;
    step(kFrame);
    const time_t seconds = 1'700'000'000;
    struct tm local;
    ASSERT_NE(localtime_r(&seconds, &local), nullptr);
    char expected[32];
    std::strftime(expected, sizeof expected, "%m/%d/%Y %H:%M", &local);
    EXPECT_EQ(replay->windowStartLabel()->getString(), "");
    EXPECT_EQ(replay->windowEndLabel()->getString(), expected);
    // The largest stamp still gives a label and a window.
    state->recordedEnd = std::numeric_limits<int64_t>::max();
    step(kFrame);
    EXPECT_FALSE(replay->windowEndLabel()->getString().empty());
}

TEST_F(ReplayBarTest, DraggingThePlayPositionCommitsAllThreeTimesAndAsksForAReload)
{
    // Times are taken against the window of the touch's start, from where
    // the marker stands for (the sprite shows it on the nearest pixel).
    const ReplayTrack axis = track();
    const float target = static_cast<float>(axis.x(state->replayPosition.load())) + 100.0f;
    const Vec2 grip = world(replay->atMarker());
    drag(grip, grip + Vec2(100, 0), 500);
    EXPECT_EQ(state->replayPosition.load(), axis.t(target));
    EXPECT_EQ(state->replayFrom.load(), state->recordedStart.load()) << "written too, within the recording";
    EXPECT_EQ(state->replayTo.load(), axis.t(axis.rightEnd()));
    EXPECT_FALSE(state->atAtEnd.load());
    commitWritten(true);
    step(kFrame);

    // Released within the last 1 %: the play position follows the newest data.
    dragMarker(replay->atMarker(), track().rightEnd() - 1);
    EXPECT_TRUE(state->atAtEnd.load());
    commitWritten(true);
    step(kFrame);

    // Off the track, or with the trim guide off over the track, nothing drags.
    const int64_t position = state->replayPosition.load();
    const float y = replay->getContentSize().height / 2;
    drag(world(200, y), world(260, y), 500);
    step(kFrame);
    EXPECT_EQ(state->replayPosition.load(), position);
    commitWritten(false);
}

TEST_F(ReplayBarTest, TrimMarkersPushEachOtherPinAtTheEndsAndACancelledTouchWritesNothing)
{
    state->replayTrimGuide = true;
    state->replayFrom = now - 30 * kMinute;
    state->replayTo = now - 20 * kMinute;
    state->fromAtStart = state->toAtEnd = false;
    step(kFrame);
    EXPECT_EQ(replay->fromMarker()->getOpacity(), 255);
    EXPECT_EQ(replay->fromLabel()->getString(), "30m");
    EXPECT_EQ(replay->rangeLabel()->getString(), "10m");

    // The from marker pushed past the to marker takes it along.
    dragMarker(replay->fromMarker(), replay->toMarker()->getPositionX() + 40);
    EXPECT_EQ(state->replayFrom.load(), state->replayTo.load());
    EXPECT_FALSE(state->fromAtStart.load());
    EXPECT_FALSE(state->toAtEnd.load());
    commitWritten(true);
    step(kFrame);

    // Dragged to the left end it pins to the start of the recording.
    dragMarker(replay->fromMarker(), PlayMenuBar::kLeftMargin + 1);
    EXPECT_TRUE(state->fromAtStart.load());
    EXPECT_EQ(state->replayFrom.load(), state->recordedStart.load());
    commitWritten(true);
    step(kFrame);

    // The whole range dragged right against the end narrows and pins there.
    const Vec2 inRange = world((replay->fromMarker()->getPositionX() + replay->toMarker()->getPositionX()) / 2,
                               replay->getContentSize().height / 2 + PlayMenuBar::kBarHeight);
    drag(inRange, inRange + Vec2(2000, 0), 500);
    EXPECT_TRUE(state->toAtEnd.load());
    EXPECT_FALSE(state->fromAtStart.load());
    commitWritten(true);

    // A touch cancelled halfway (a second press while the first is open)
    // commits nothing.
    const int64_t from = state->replayFrom.load();
    const Vec2 marker = world(replay->fromMarker());
    pressAt(marker);
    moveTo(marker + Vec2(-60, 0));
    EXPECT_EQ(replay->dragMode(), ReplayTrack::FromMarker);
    pressAt(Vec2(480, 500));
    EXPECT_EQ(replay->dragMode(), ReplayTrack::None);
    releaseAt(Vec2(480, 500));
    step(kFrame);
    EXPECT_EQ(state->replayFrom.load(), from);
    commitWritten(false);
}

TEST_F(ReplayBarTest, ASecondTouchIsIgnoredDuringADrag)
{
    const float x = static_cast<float>(track().x(state->replayPosition.load())) + 30.0f;
    const Vec2 at = world(replay->atMarker());
    pressAt(at);
    moveTo(at + Vec2(30, 0));
    ASSERT_EQ(replay->touchId(), 0);

    // Another finger on the bar: dispatched as a touch of its own.
    Touch* second = new Touch();
    second->setTouchInfo(1, at.x - 100, at.y);
    EventTouch began;
    began.setEventCode(EventTouch::EventCode::BEGAN);
    began.setTouches({second});
    director->getEventDispatcher()->dispatchEvent(&began);
    second->moveTo(at.x + 300, at.y);
    EventTouch moved;
    moved.setEventCode(EventTouch::EventCode::MOVED);
    moved.setTouches({second});
    director->getEventDispatcher()->dispatchEvent(&moved);
    EventTouch ended;
    ended.setEventCode(EventTouch::EventCode::ENDED);
    ended.setTouches({second});
    director->getEventDispatcher()->dispatchEvent(&ended);
    second->release();
    EXPECT_EQ(replay->touchId(), 0);
    EXPECT_EQ(replay->dragMode(), ReplayTrack::AtMarker);

    releaseAt(at + Vec2(30, 0));
    EXPECT_EQ(state->replayPosition.load(), track().t(x));
    EXPECT_EQ(replay->touchId(), -1);
}

TEST_F(ReplayBarTest, ThePlayButtonTogglesTheReplayClock)
{
    menutest::clickAt(world(replay->playButton()));
    EXPECT_EQ(state->replayPaused.load(), 0);
    EXPECT_EQ(replay->playButton()->getNormalFile().file, "TimeBarPause.png");
    EXPECT_EQ(replay->playButton()->getColor(), Color3B::WHITE);
    menutest::clickAt(world(replay->playButton()));
    EXPECT_EQ(state->replayPaused.load(), 1);
    EXPECT_EQ(replay->playButton()->getNormalFile().file, "TimeBarPlay.png");
    EXPECT_EQ(replay->playButton()->getColor(), Color3B(112, 100, 25));
}

// The bar's sprites stand on whole pixels and its labels count whole
// seconds, so a timeline moving smoothly (the newest data growing at LIVE,
// a replay playing) costs a frame only when a marker or the fill crosses a
// pixel or a label's text changes; a paused replay costs none. Measured as
// frames drawn with the bar out beyond those drawn with it put away.
TEST_F(ReplayBarTest, TheBarCostsFramesOnlyWhenWhatItShowsChanges)
{
    const int64_t capture = 1'600'000'000'000;
    const struct {
        const char* what;
        bool replay;
        int32_t clock; // 0 runs the play position
        bool trimGuide;
    } cases[] = {
        {"LIVE", false, 0, false},
        {"LIVE with the trim guide", false, 0, true},
        // Two minutes in a three-minute window: the waterfall's five-minute
        // span begins before it; played, the at marker crosses a pixel
        // every few frames.
        {"a paused replay", true, 1, false},
        {"a playing replay", true, 0, true},
    };
    const float seconds = 10;
    // The pixels the recorded fill's left end and the at marker stand on.
    struct Shown {
        long fill;
        long at;
    };
    auto shown = [this] {
        const ReplayTrack axis = track();
        return Shown{std::lround(axis.clamp(static_cast<float>(axis.x(state->recordedStart.load())))),
                     std::lround(axis.x(state->replayPosition.load()))};
    };
    // The handle rides with the replay bar.
    auto slideHandle = [this](float dx) {
        const Vec2 handle = centreOf(bar()->pauseButton());
        drag(handle, handle + Vec2(dx, 0), 500);
        run(1);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        state->replayMode = c.replay;
        state->replayPaused = c.clock;
        state->replayTrimGuide = c.trimGuide;
        state->atAtEnd = !c.replay;
        if (c.replay) {
            state->recordedStart = capture - 2 * kMinute;
            state->recordedEnd = capture;
            state->replayPosition = capture - 2 * kMinute;
        }
        // Put away and brought out again with slow drags of the handle.
        slideHandle(500);
        ASSERT_FALSE(bar()->isReplayBarShown());
        unsigned int drawn = director->getDrawnFrames();
        run(seconds);
        const unsigned int hidden = director->getDrawnFrames() - drawn;

        slideHandle(-500);
        ASSERT_TRUE(bar()->isReplayBarShown());
        const Shown before = shown();
        drawn = director->getDrawnFrames();
        run(seconds);
        const unsigned int out = director->getDrawnFrames() - drawn;
        const Shown after = shown();
        // At LIVE the trim labels count the seconds to the newest data.
        const long labels = c.trimGuide && !c.replay ? static_cast<long>(seconds) + 1 : 0;
        const long changes = std::labs(after.fill - before.fill) + std::labs(after.at - before.at) + labels;
        EXPECT_LE(static_cast<long>(out), static_cast<long>(hidden) + changes)
            << hidden << " frames drawn with the bar put away";
        if (c.replay && c.clock == 0) {
            EXPECT_GT(after.at - before.at, 20) << "the at marker moves";
        }
    }
}

TEST_F(ReplayBarTest, ABarTooNarrowForATrackShowsAndCommitsNothing)
{
    replay->setContentSize(Size(40, 75));
    replay->setNeedsLayout();
    step(kFrame);
    EXPECT_LE(replay->trackLength(), 0);
    EXPECT_FALSE(replay->atMarker()->isVisible());
    EXPECT_TRUE(replay->trackNode()->getTriangles().empty());
    const int64_t position = state->replayPosition.load();
    drag(world(15, 40), world(35, 40), 500);
    step(kFrame);
    EXPECT_EQ(state->replayPosition.load(), position);
    commitWritten(false);
}

} // namespace
