// The power readouts and touch layer on a headless view, in a scene that
// offers the scale popover and a real accessory delegate whose worker is
// stopped (its record shows the requests): readout texts, where the markers
// stand, and every gesture driven through the view's own input entries.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "AccessoryCommunicationDelegate.h"
#include "AppState.h"
#include "AppStateReset.h"
#include "CursorsLayer.h"
#include "Localization.h"
#include "PowerUIAndTouchLayer.h"
#include "ScalingPopoverLayer.h"
#include "SceneServices.h"
#include "ValueFormat.h"
#include "cocos2d/DrawNode.h"
#include "cocos2d/EventTouch.h"
#include "cocos2d/Label.h"
#include "cocos2d/LayerColor.h"
#include "cocos2d/Sprite.h"
#include "cocos2d/Touch.h"
#include "cocos2d/ui/Scale9Sprite.h"
#include "support/HeadlessLayerFixture.h"
#include "support/ServicesTestScene.h"

using namespace cocos2d;

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
// The pane: 400 x 200 points at (100, 100); -40..0 dBm, so 5 points a dB.
const Rect kPane(100, 100, 400, 200);

// Fixture for the power layer: every test starts with a 400 x 200 layer at the pane's origin, the
// accessory connected, the run state at 0, all measurements NaN and the trigger position at 0, and
// a delegate that only records requests.
class PowerUILayerTest : public HeadlessLayerFixture {
protected:
    // The scene is kept as its test type so that SetUp can hand it the delegate and the pinch test
    // can reach its popover.
    Scene* createScene() override { return testScene = ServicesTestScene::create(); }

    // The base SetUp has to run first: testScene is assigned only in createScene and is
    // dereferenced a few lines below.
    void SetUp() override
    {
        HeadlessLayerFixture::SetUp();
        // With the worker stopped, each request flag stays set in the record until resetRequests
        // clears it, so a test can check what a gesture asked for after the gesture has ended.
        delegate.stopWorker();
        delegate.record().accepted = true;
        testScene->delegate = &delegate;
        app.hardwareInfo = powerViewHardware();
        app.power_setting.timeScaleIndex = 2; // 10 ms a division: 0.1 s across
        app.power_setting.amplitudeScaleIndex = 1;
        app.power_setting.analogLevel = -20.0f;
        app.accessoryConnected = true;
        app.powerRunState = 0;
        app.touchCaptured = false;
        app.previewActive = false;
        // Every measurement starts as NaN, so a readout shows the low-frequency text or "--" until
        // a test stores a value.
        std::fill(std::begin(app.powerMeasurements), std::end(app.powerMeasurements), kNaN);
        // The layer is created only after the state above is set and is placed at the pane's
        // origin, so at() maps pane points onto it and marker positions read in layer coordinates
        // (0..400, 0..200).
        layer = PowerUIAndTouchLayer::create();
        layer->setPosition(kPane.origin);
        layer->setContentSize(kPane.size);
        scene->addChild(layer);
        step();
    }
    // AppState is one instance shared by every test, so the connected flag set in SetUp is cleared
    // again before the base teardown.
    void TearDown() override
    {
        app.accessoryConnected = false;
        HeadlessLayerFixture::TearDown();
    }

    // These tests change the application state directly, where the
    // program's menus and touches would ask for the frame themselves.
    void step(float dt = 1.0f / 60.0f, int frames = 1)
    {
        // Each frame gets its own redraw request, so step(0.6f, 2) advances 1.2 s over two drawn
        // frames.
        for (int i = 0; i < frames; ++i) {
            director->setNeedsRedraw();
            HeadlessLayerFixture::step(dt);
        }
    }

    // A point of the pane in scene coordinates.
    static Vec2 at(float x, float y) { return kPane.origin + Vec2(x, y); }
    // Leaves the touch down, so a test can check the gesture in progress; every caller releases it
    // afterwards.
    void drag(const Vec2& from, const Vec2& to)
    {
        press(at(from.x, from.y));
        moveTo(at(to.x, to.y));
        step();
    }
    // Clears only the three request flags; accepted stays true.
    void resetRequests()
    {
        delegate.record().requestPending = false;
        delegate.record().resendSettings = false;
        delegate.record().clearHistory = false;
    }

    // The layer and the scene are not owned here: the layer belongs to the scene once it is added.
    AccessoryCommunicationDelegate delegate;
    ServicesTestScene* testScene = nullptr;
    PowerUIAndTouchLayer* layer = nullptr;
    AppState& app = *AppState::getInstance();
};

} // namespace

TEST(PowerReadoutTextTest, TitlesAndValuesPerCode)
{
    const std::string lowFrequency = localizedString("POWER_MEASURE_DISPLAY_LOW_FREQUENCY");
    struct Case {
        int code;
        float value;
        float offset;
        int unit;
        std::string expected;
    };
    const Case cases[] = {
        {0, kNaN, 0, 0, lowFrequency},
        {0, 0.0025f, 0, 0, formatValueWithUnit(0.0025f, 2) + "s"},
        {1, 1234.0f, 0, 0, formatValueWithUnit(1234.0f, 2) + "Hz"},
        {1, kNaN, 0, 0, lowFrequency},
        {3, kNaN, 0, 0, "--"},
        {4, kNaN, 0, 0, "--"},
        {5, 50.0f, 0, 0, formatValueWithUnit(50.0f, 2) + "%"},
        {8, kNaN, 0, 0, lowFrequency},
        {13, kNaN, 0, 0, "--"},
        {19, -20.0f, 0, 0, "-20.00dBm"},
        {19, -20.0f, 3.5f, 0, "-16.50dBm"},
        {19, -20.0f, 0, 1, "10.00 \u00b5W"},
        {19, kNaN, 0, 0, "--"},
        {20, kNaN, 0, 0, lowFrequency},
        {20, -10.0f, 0, 0, "-10.00dBm"},
        {21, 40.0f, 0, 1, "10.00 W"},
        {22, kNaN, 0, 1, lowFrequency},
        {2, 1.0f, 0, 0, ""},
        {255, 1.0f, 0, 0, ""},
    };
    // The code is streamed into each failure, so a failing case can be told apart from the others.
    for (const Case& c : cases)
        EXPECT_EQ(PowerUIAndTouchLayer::measurementValue(c.code, c.value, c.offset, c.unit), c.expected) << c.code;

    // Codes 19 and 20 share the mean title even though their values are formatted differently.
    EXPECT_EQ(PowerUIAndTouchLayer::measurementTitle(20), PowerUIAndTouchLayer::measurementTitle(19));
    EXPECT_EQ(PowerUIAndTouchLayer::measurementTitle(19), localizedString("POWER_MEASURE_DISPLAY_MEAN"));
    // All 256 byte values are counted, and exactly 15 of them are readout codes. The cases above
    // cover 11 of those 15.
    int shown = 0;
    for (int code = 0; code < 256; ++code)
        shown += PowerUIAndTouchLayer::isReadoutCode(code);
    EXPECT_EQ(shown, 15);
    for (int code : {2, 9, 10, 11, 12, 14, 15, 16, 23, 255})
        EXPECT_FALSE(PowerUIAndTouchLayer::isReadoutCode(code)) << code;
}

TEST_F(PowerUILayerTest, ReadoutLinesFollowTheSlots)
{
    const uint8_t slots[6] = {19, 2, 20, 255, 0, 9};
    std::copy(std::begin(slots), std::end(slots), app.power_setting.measurementSlots);
    app.powerMeasurements[19] = -20.0f;
    step();
    ASSERT_EQ(layer->readoutTitles().size(), 3u);
    EXPECT_EQ(layer->readoutTitles().at(0)->getString(), localizedString("POWER_MEASURE_DISPLAY_MEAN"));
    EXPECT_EQ(layer->readoutValues().at(0)->getString(), "-20.00dBm");
    EXPECT_EQ(layer->readoutTitles().at(1)->getString(), localizedString("POWER_MEASURE_DISPLAY_MEAN"));
    EXPECT_EQ(layer->readoutTitles().at(2)->getString(), localizedString("POWER_MEASURE_DISPLAY_PERIOD"));
    ASSERT_NE(layer->readoutBackground(), nullptr);
    // The lines stand left of the level bubble, below the centre marker,
    // one under the other, inside the background.
    const Rect box = layer->readoutBackground()->getBoundingBox();
    // Each line's origin must lie inside the background. The right edges get half a point of
    // tolerance for rounding.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(box.containsPoint(layer->readoutTitles().at(i)->getBoundingBox().origin)) << i;
        EXPECT_LE(layer->readoutValues().at(i)->getBoundingBox().getMaxX(), box.getMaxX() + 0.5f) << i;
    }
    EXPECT_GT(layer->readoutTitles().at(0)->getPositionY(), layer->readoutTitles().at(1)->getPositionY());
    // The background must stay below the pane's top edge, 200 in layer coordinates.
    EXPECT_LE(box.getMaxY(), kPane.size.height);

    // The watts unit reformats the stored -20 dBm as 10.00 µW, matching the unit-1 case in the
    // text test.
    app.common_settings.unitsWatts = 1;
    step();
    EXPECT_EQ(layer->readoutValues().at(0)->getString(), "10.00 \u00b5W");

    // When no slot holds a readout code, the layer drops every line and removes the background
    // entirely.
    std::fill(std::begin(app.power_setting.measurementSlots), std::end(app.power_setting.measurementSlots), 255);
    step();
    EXPECT_TRUE(layer->readoutTitles().empty());
    EXPECT_EQ(layer->readoutBackground(), nullptr);
}

// The bubble stands at the right edge, x 400, with anchor x 1. Its height is (level + 40) * 5,
// kept between 0 and 200. At the edges the anchor moves so that the bubble stays inside: -60 dBm
// sits at y 0 with anchor (1, 0), and 10 dBm sits at y 200 with anchor (1, 1).
TEST_F(PowerUILayerTest, LevelBubbleAndPositionMarkerPastTheRangeAndEdges)
{
    struct Case {
        float level;
        Vec2 anchor;
        Vec2 position;
    };
    // -20 dBm is the middle of the pane; the offset of the live ground adds.
    const Case cases[] = {
        {-60.0f, Vec2(1, 0), Vec2(400, 0)},
        {10.0f, Vec2(1, 1), Vec2(400, 200)},
        {-20.0f, Vec2(1, 0.5f), Vec2(400, 100)},
    };
    for (const Case& c : cases) {
        app.power_setting.analogLevel = c.level;
        step();
        Sprite* bubble = layer->restingLevelBubble();
        EXPECT_EQ(bubble->getAnchorPoint(), c.anchor) << c.level;
        EXPECT_EQ(bubble->getPosition(), c.position) << c.level;
        EXPECT_EQ(bubble->getOpacity(), 255) << c.level;
    }
    // Roll mode has no level bubble.
    app.power_setting.timeScaleIndex = 0;
    step();
    EXPECT_EQ(layer->restingLevelBubble()->getOpacity(), 0);
    EXPECT_EQ(layer->centreMarker()->getOpacity(), 0) << "nor position markers while running";
    app.power_setting.timeScaleIndex = 2;

    // 0.1 s across the pane: a delay of 0.06 s lies past the left edge, an
    // advance of 0.05 s is the right edge.
    app.power_setting.triggerPosition = 0.06f;
    // The marker's x is 200 - position * 4000 (400 points for 0.1 s). A delay of 0.06 s gives -40,
    // which is held at 0 and pointed sideways; -0.05 s gives 400, the right edge.
    step();
    Sprite* marker = layer->restingPositionMarker();
    EXPECT_EQ(marker->getAnchorPoint(), Vec2(0, 0.5f));
    EXPECT_EQ(marker->getPositionX(), 0.0f);
    app.power_setting.triggerPosition = -0.05f;
    step();
    EXPECT_EQ(marker->getAnchorPoint(), Vec2(0.5f, 1));
    EXPECT_FLOAT_EQ(marker->getPositionX(), 400.0f);
    app.power_setting.triggerPosition = 0.0f;
    step();
    EXPECT_FLOAT_EQ(marker->getPositionX(), 200.0f);
    EXPECT_EQ(marker->getColor(), PowerUIAndTouchLayer::kMarkerColour);
    // The marker colour follows the connection state on the next frame.
    app.accessoryConnected = false;
    step();
    EXPECT_EQ(marker->getColor(), Color3B(255, 255, 255)) << "white without an accessory";
}

// Marker 0 belongs to the live power channel and marker 1 to the reference. Ground offsets are in
// points, so an offset of 100 puts the reference marker at y 100.
TEST_F(PowerUILayerTest, GroundMarkersDragAndTheTappedOneIsMeasured)
{
    app.reference_channel.visible = true;
    app.reference_channel.groundOffset = 100.0f;
    step();
    ui::Scale9Sprite* live = layer->groundMarker(0);
    EXPECT_EQ(live->getOpacity(), 255);
    EXPECT_EQ(layer->groundMarker(1)->getPositionY(), 100.0f);
    EXPECT_EQ(live->getLocalZOrder(), 3) << "the measured channel's marker on top";
    EXPECT_EQ(layer->groundLabel(0)->getColor(), Color3B(255, 255, 255));
    EXPECT_EQ(layer->groundLabel(1)->getColor(), Color3B(192, 192, 192));

    // The press at (10, 10) lands on the live marker. Moving 30 points up sets the live offset to
    // 30. The offset is held between 0 and 200 minus half the marker's height.
    drag(Vec2(10, 10), Vec2(10, 40));
    EXPECT_EQ(layer->gesture(), PowerGesture::GroundDrag);
    EXPECT_TRUE(app.touchCaptured.load());
    EXPECT_FLOAT_EQ(app.power_channel.groundOffset, 30.0f);
    moveTo(at(10, 400));
    EXPECT_FLOAT_EQ(app.power_channel.groundOffset, 200.0f - live->getContentSize().height / 2) << "kept inside";
    moveTo(at(10, -400));
    EXPECT_EQ(app.power_channel.groundOffset, 0.0f);
    release(at(10, -400));
    EXPECT_EQ(layer->gesture(), PowerGesture::None);
    EXPECT_FALSE(app.touchCaptured.load());
    EXPECT_FALSE(delegate.record().requestPending.load()) << "a ground offset is the view's own";

    // A tap on the reference's marker: the cursors measure the reference,
    // and its marker comes to the front.
    press(at(10, 110));
    release(at(10, 110));
    step();
    EXPECT_EQ(app.power_setting.cursorChannel, 1);
    EXPECT_EQ(layer->groundMarker(1)->getLocalZOrder(), 3);
    EXPECT_EQ(live->getLocalZOrder(), 0);
}

TEST_F(PowerUILayerTest, LevelDragCommittedOnLiftWithAHistoryClearingRequest)
{
    // Run state 3 is expected to fall to 2 when the level drag is committed.
    app.powerRunState = 3;
    drag(Vec2(390, 100), Vec2(390, 150)); // 50 points up: +10 dB
    // The press at x 390 takes the bubble at the right edge. At 5 points a dB, 50 points up makes
    // -20 dBm into -10 dBm.
    EXPECT_EQ(layer->gesture(), PowerGesture::LevelDrag);
    EXPECT_FLOAT_EQ(layer->draggedLevel(), -10.0f);
    EXPECT_EQ(app.power_setting.analogLevel, -20.0f) << "committed only on lift";
    EXPECT_EQ(layer->draggedLevelBubble()->getOpacity(), 255);
    EXPECT_EQ(layer->draggedLevelBubble()->getPosition(), Vec2(400, 150));
    EXPECT_EQ(layer->levelLabel()->getString(), "-10.00dBm");
    EXPECT_FALSE(layer->callout()->getSegments().empty());
    EXPECT_FALSE(delegate.record().requestPending.load());

    // On lift the level is stored and one request is made. Of all the gestures here, only this one
    // also asks to clear history.
    release(at(390, 150));
    EXPECT_FLOAT_EQ(app.power_setting.analogLevel, -10.0f);
    EXPECT_EQ(app.powerRunState.load(), 2);
    EXPECT_TRUE(delegate.record().requestPending.load());
    EXPECT_TRUE(delegate.record().resendSettings.load());
    EXPECT_TRUE(delegate.record().clearHistory.load());
    // The callout fades over a second.
    step(0.5f);
    EXPECT_GT(layer->draggedLevelBubble()->getOpacity(), 0);
    step(0.6f, 2);
    EXPECT_EQ(layer->draggedLevelBubble()->getOpacity(), 0);
    EXPECT_TRUE(layer->callout()->getSegments().empty());
}

TEST_F(PowerUILayerTest, PositionDragStopsAtTheRightEdgeAndIsSentOnLift)
{
    // The press at x 200 takes the centre marker. Moving right makes the position earlier: 40 /
    // 4000 = 0.01 s.
    drag(Vec2(200, 100), Vec2(240, 100)); // 40 points right: 0.01 s earlier
    EXPECT_EQ(layer->gesture(), PowerGesture::PositionDrag);
    EXPECT_NEAR(layer->draggedPosition(), -0.01f, 1e-6f);
    // The preview holds the dragged position alongside the start position, which was 0 when the
    // press began.
    EXPECT_TRUE(app.previewActive.load());
    EXPECT_NEAR(app.previewPosition.load(), -0.01f, 1e-6f);
    EXPECT_EQ(app.previewStartPosition.load(), 0.0f);
    EXPECT_EQ(layer->positionLabel()->getString(), formatValueAutoPrecision(-0.01f, false) + "s");
    // x 900 would mean -0.175 s, but the drag stops at -0.05 s, where the marker reaches the right
    // edge.
    moveTo(at(900, 100));
    step();
    EXPECT_NEAR(layer->draggedPosition(), -0.05f, 1e-6f) << "the marker stops at the right edge";
    EXPECT_FLOAT_EQ(layer->draggedPositionMarker()->getPositionX(), 400.0f);
    // A position commit sends settings but does not clear history.
    release(at(900, 100));
    EXPECT_NEAR(app.power_setting.triggerPosition, -0.05f, 1e-6f);
    EXPECT_TRUE(delegate.record().requestPending.load());
    EXPECT_FALSE(delegate.record().clearHistory.load());
    EXPECT_TRUE(app.previewActive.load()) << "until new power data arrives";
}

TEST_F(PowerUILayerTest, WithoutAnAccessoryOnlyGroundMarkersMove)
{
    // Without an accessory, presses on the bubble and the centre marker start no gesture and
    // capture no touch. The ground drag still works, moves 20 points and shows no preview.
    app.accessoryConnected = false;
    drag(Vec2(390, 100), Vec2(390, 150));
    EXPECT_EQ(layer->gesture(), PowerGesture::None);
    EXPECT_FALSE(app.touchCaptured.load());
    release(at(390, 150));
    drag(Vec2(200, 100), Vec2(240, 100));
    EXPECT_EQ(layer->gesture(), PowerGesture::None);
    release(at(240, 100));
    EXPECT_EQ(app.power_setting.analogLevel, -20.0f);
    EXPECT_EQ(app.power_setting.triggerPosition, 0.0f);
    drag(Vec2(10, 10), Vec2(10, 30));
    EXPECT_EQ(layer->gesture(), PowerGesture::GroundDrag);
    EXPECT_FALSE(app.previewActive.load());
    release(at(10, 30));
    EXPECT_FLOAT_EQ(app.power_channel.groundOffset, 20.0f);
}

TEST_F(PowerUILayerTest, ATouchOnACursorIsLeftToTheCursorsLayer)
{
    // The cursors layer shares the pane's frame, so both layers read the same pane coordinates.
    CursorsLayer* cursors = CursorsLayer::create();
    cursors->setSpectrumMode(false);
    cursors->setPosition(kPane.origin);
    cursors->setContentSize(kPane.size);
    scene->addChild(cursors);
    layer->setLocalZOrder(1); // drawn over the cursors: sees touches first
    app.cursors.on = 1;
    app.cursors.verticalPair = 1;
    step();
    // x 100 is a quarter of the 400-point width, where the vertical cursor stands. The 40 points
    // moved are a tenth of the width, so the cursor goes from 0.25 to 0.35.
    drag(Vec2(100, 100), Vec2(140, 100)); // on the cursor at a quarter
    EXPECT_EQ(layer->gesture(), PowerGesture::None);
    EXPECT_FALSE(app.touchCaptured.load());
    EXPECT_TRUE(cursors->isDraggingVertical());
    release(at(140, 100));
    EXPECT_NEAR(app.cursors.positions[CursorSettings::Vertical].first, 0.35f, 1e-4f);
    EXPECT_FALSE(delegate.record().requestPending.load());
}

TEST_F(PowerUILayerTest, PinchOfTwoTouchesStepsTheScalesOnce)
{
    // Both fingers in one event, as a touch screen delivers them: apart by
    // 60 points each along x.
    Touch* fingers[2] = {new Touch(), new Touch()};
    // The fingers start 40 points apart, at x 180 and 220, and end 160 apart, at x 120 and 280.
    // That is a spread of 120 points with no vertical change.
    fingers[0]->setTouchInfo(1, at(180, 100).x, at(180, 100).y);
    fingers[1]->setTouchInfo(2, at(220, 100).x, at(220, 100).y);
    EventTouch event;
    EventDispatcher* dispatcher = director->getEventDispatcher();
    // One EventTouch object is reused for every phase. Only its touch list and code change between
    // dispatches.
    event.setTouches({fingers[0], fingers[1]});
    event.setEventCode(EventTouch::EventCode::BEGAN);
    dispatcher->dispatchEvent(&event);
    EXPECT_EQ(layer->gesture(), PowerGesture::Pinch);
    EXPECT_TRUE(app.touchCaptured.load());

    fingers[0]->moveTo(at(120, 100).x, at(120, 100).y);
    fingers[1]->moveTo(at(280, 100).x, at(280, 100).y);
    event.setEventCode(EventTouch::EventCode::MOVED);
    dispatcher->dispatchEvent(&event);
    EXPECT_EQ(app.power_setting.timeScaleIndex, 3) << "120 points of travel: one step";
    EXPECT_EQ(app.power_setting.amplitudeScaleIndex, 1) << "no vertical travel";
    // The preview records the new time index (3) next to the index the pinch started from (2).
    EXPECT_EQ(app.previewTimeIndex.load(), 3);
    EXPECT_EQ(app.previewStartTimeIndex.load(), 2);
    ScalingPopoverLayer* popover = testScene->popover;
    EXPECT_TRUE(popover->isShown());
    step();
    // Time index 3 is 20 ms a division, twice the 10 ms of index 2.
    EXPECT_EQ(popover->horizontalLabel()->getString(), "T: " + formatValueWithUnit(0.02f, 0) + "s");
    EXPECT_EQ(popover->boxes().size(), 5u + 4u);
    EXPECT_FALSE(delegate.record().requestPending.load());

    // The first ENDED names only one finger: the popover closes but nothing is sent. The second
    // finger's lift ends the pinch and sends the request.
    event.setTouches({fingers[0]});
    event.setEventCode(EventTouch::EventCode::ENDED);
    dispatcher->dispatchEvent(&event);
    EXPECT_FALSE(popover->isShown()) << "the first lift hides the popover";
    EXPECT_FALSE(delegate.record().requestPending.load());
    event.setTouches({fingers[1]});
    dispatcher->dispatchEvent(&event);
    EXPECT_TRUE(delegate.record().requestPending.load()) << "the second lift sends";
    EXPECT_FALSE(delegate.record().clearHistory.load());
    EXPECT_EQ(layer->gesture(), PowerGesture::None);
    EXPECT_FALSE(app.touchCaptured.load());
    // Each Touch came from new, so the test drops its own reference to each one here.
    for (Touch* finger : fingers)
        finger->release();
}

TEST_F(PowerUILayerTest, WheelStepsBothScalesAsAPinch)
{
    // A wheel step keeps its fingers down a while: the scales step at once,
    // the accessory hears of them when the fingers lift.
    const float hold = GLView::kPinchHoldSeconds;
    scroll(at(200, 100), 1.0f);
    EXPECT_EQ(app.power_setting.timeScaleIndex, 3);
    EXPECT_EQ(app.power_setting.amplitudeScaleIndex, 2);
    EXPECT_EQ(layer->trackedTouchCount(), 2u);
    // 0.8 of the hold leaves the fingers down. Another 0.4, for 1.2 in all, lifts them and sends
    // the request.
    step(hold * 0.8f);
    EXPECT_FALSE(delegate.record().requestPending.load()) << "fingers still down";
    step(hold * 0.4f);
    EXPECT_EQ(layer->trackedTouchCount(), 0u);
    EXPECT_TRUE(delegate.record().requestPending.load());

    // Two steps at once: the second lifts the first's fingers.
    resetRequests();
    // A delta of -2 makes two steps at once: each index falls by two, from 3 to 1 and from 2 to 0.
    // The second step lifts the first step's fingers, which sends the first request immediately.
    scroll(at(200, 100), -2.0f);
    EXPECT_EQ(app.power_setting.timeScaleIndex, 1);
    EXPECT_EQ(app.power_setting.amplitudeScaleIndex, 0);
    EXPECT_TRUE(delegate.record().requestPending.load());
    resetRequests();
    // After the hold the last step's fingers lift too. That sends a second request and releases
    // the touch capture.
    step(hold * 1.2f);
    EXPECT_TRUE(delegate.record().requestPending.load());
    EXPECT_EQ(layer->trackedTouchCount(), 0u);
    EXPECT_FALSE(app.touchCaptured.load());
}
