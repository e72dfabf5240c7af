// The waterfall's colour-limit handles, pinch and keys driven through the
// window's own input entries, with frames stepped and read back. Design
// size = window size: a point is a pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "AppState.h"
#include "ColorMapBuilders.h"
#include "FrameCapture.h"
#include "ScalingPopoverLayer.h"
#include "WaterfallThresholdAndTouchLayer.h"
#include "cocos2d.h"
#include "support/AppStateReset.h"
#include "support/ServicesTestScene.h"

using namespace cocos2d;
using fwtest::colourDistance;
using fwtest::Frame;

namespace {

const Color4B kBlack(0, 0, 0, 255);
// The full pane of a 960 x 640 window above the 75-point strip.
const Rect kPane(1, 76, 958, 563);

class WaterfallTouchGuiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!fwtest::openWindow())
            GTEST_SKIP() << "no display";
        resetAppStateForLayers();
        app.waterfallSpan = 300000;
        scene = ServicesTestScene::create();
        scene->retain();
        scene->popover->setOpacity(0);
        layer = WaterfallThresholdAndTouchLayer::create();
        layer->setBand2_4GHz(true);
        layer->setPosition(kPane.origin);
        layer->setContentSize(kPane.size);
        layer->setClock([this] { return clock; });
        scene->addChild(layer);
        view = Director::getInstance()->getOpenGLView();
        frame(); // running
    }
    void TearDown() override
    {
        if (scene) {
            Director::getInstance()->getOpenGLView()->cancelActiveTouch();
            scene->release();
        }
    }

    Frame frame() { return fwtest::renderFrame(scene); }
    void frames(int n)
    {
        for (int i = 0; i < n; ++i)
            Director::getInstance()->mainLoop(1.0f / 60.0f);
    }
    // Mouse input at design points (the window's y runs down).
    void mouse(GLView::MouseEventType type, const Vec2& p) { view->handleMouseEvent(type, p.x, 640 - p.y); }

    // 2.4 GHz level range -90 .. -10 dBm over 563 points.
    float yOf(float level) const { return kPane.origin.y + (level + 90.0f) * kPane.size.height / 80.0f; }

    AppState& app = *AppState::getInstance();
    ServicesTestScene* scene = nullptr;
    WaterfallThresholdAndTouchLayer* layer = nullptr;
    GLView* view = nullptr;
    int64_t clock = 1'000'000;
};

Color4B scaled(const ColorMap::Entry& e, float alpha)
{
    return Color4B(static_cast<uint8_t>(std::lround(e.r * alpha)), static_cast<uint8_t>(std::lround(e.g * alpha)),
                   static_cast<uint8_t>(std::lround(e.b * alpha)), 255);
}

} // namespace

TEST_F(WaterfallTouchGuiTest, DraggingAHandleMovesItsLimitShowsTheValuesAndFades)
{
    ColorMap palette;
    makeWaterfallColorMap(palette, 0, 256);
    // The colour bar above the upper limit: its colour at 65 %.
    const Vec2 barAboveUpper(kPane.getMaxX() - 6, yOf(-20.0f));
    Frame f = frame();
    EXPECT_LE(colourDistance(f.at(barAboveUpper.x, barAboveUpper.y), kBlack), 1) << "only the handles before a drag";

    const Vec2 upperHandle(kPane.getMaxX() - 8, yOf(-37.0f));

    mouse(GLView::MouseEventType::PRESS, upperHandle);
    EXPECT_EQ(layer->touchMode(), WaterfallThresholdAndTouchLayer::UpperDrag);
    EXPECT_TRUE(app.touchCaptured.load());
    f = frame();
    f.saveIfRequested("waterfall-drag");
    EXPECT_EQ(layer->lowerLabel()->getString(), "-85.00dBm");
    EXPECT_EQ(layer->upperLabel()->getString(), "-37.00dBm");
    EXPECT_LE(colourDistance(f.at(barAboveUpper.x, barAboveUpper.y), scaled(palette[255], 0.65f)), 2);

    // Down past the lower limit: it is pushed along.
    mouse(GLView::MouseEventType::MOVE, Vec2(upperHandle.x, yOf(-87.0f)));
    EXPECT_NEAR(app.spectrum_settings.waterfallTop, -87.0f, 1e-3);
    EXPECT_NEAR(app.spectrum_settings.waterfallBottom, -87.0f, 1e-3);
    frame();
    EXPECT_EQ(layer->lowerLabel()->getString(), "-87.00dBm");
    // Below the band's bottom: the handle pinned to the edge, its quarter
    // showing the limit lies beyond.
    mouse(GLView::MouseEventType::MOVE, Vec2(upperHandle.x, yOf(-100.0f)));
    frame();
    EXPECT_TRUE(layer->upperHandle()->getTextureRect().equals(layer->belowQuarter()));
    EXPECT_NEAR(layer->upperHandle()->getPositionY(), 0.0f, 1e-3);
    mouse(GLView::MouseEventType::RELEASE, Vec2(upperHandle.x, yOf(-100.0f)));
    EXPECT_EQ(layer->touchMode(), WaterfallThresholdAndTouchLayer::None);
    EXPECT_FALSE(app.touchCaptured.load());

    // Boxes, lines, labels and bar fade within a second; the handles stay.
    frames(30);
    EXPECT_GT(layer->fadeAlpha(), 0.0f);
    frames(32);
    f = frame();
    EXPECT_EQ(layer->fadeAlpha(), 0.0f);
    EXPECT_EQ(layer->lowerLabel()->getOpacity(), 0);
    EXPECT_TRUE(layer->drawNode()->getSegments().empty());
    EXPECT_LE(colourDistance(f.at(barAboveUpper.x, yOf(-60.0f)), kBlack), 1);
    EXPECT_GT(layer->upperHandle()->getOpacity(), 0);
}

TEST_F(WaterfallTouchGuiTest, PinchAndKeysStepTheDuration)
{
    // Two fingers in one event, moving apart 60 points vertically each.
    Touch* touches[2] = {new Touch(), new Touch()};
    touches[0]->setTouchInfo(1, 400, 300);
    touches[1]->setTouchInfo(2, 400, 400);
    EventTouch event;
    event.setTouches({touches[0], touches[1]});
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    event.setEventCode(EventTouch::EventCode::BEGAN);
    dispatcher->dispatchEvent(&event);
    EXPECT_EQ(layer->touchMode(), WaterfallThresholdAndTouchLayer::Pinch);
    touches[0]->moveTo(400, 240);
    touches[1]->moveTo(400, 460);
    event.setEventCode(EventTouch::EventCode::MOVED);
    dispatcher->dispatchEvent(&event);
    EXPECT_EQ(app.waterfallSpan.load(), 180000) << "apart: one step shorter";
    EXPECT_EQ(scene->reloads, 1);
    frames(3);
    frame().saveIfRequested("waterfall-popover");
    EXPECT_TRUE(scene->popover->isShowing());
    EXPECT_EQ(scene->popover->verticalLabel()->getString(), "Duration: 3m");
    // One finger lifts: the popover goes.
    event.setTouches({touches[0]});
    event.setEventCode(EventTouch::EventCode::ENDED);
    dispatcher->dispatchEvent(&event);
    EXPECT_FALSE(scene->popover->isShown());
    event.setTouches({touches[1]});
    dispatcher->dispatchEvent(&event);
    EXPECT_EQ(layer->touchMode(), WaterfallThresholdAndTouchLayer::None);
    for (Touch* touch : touches)
        touch->release();

    // The mouse wheel over the pane is the same pinch: down, fingers
    // together, one step longer.
    view->handleMouseScroll(480, 640 - 300, -1.0f);
    EXPECT_EQ(app.waterfallSpan.load(), 300000);
    EXPECT_EQ(scene->reloads, 2);
    frames(5);
    EXPECT_TRUE(scene->popover->isShowing()) << "shown while the wheel's fingers are down";
    frames(40);
    EXPECT_FALSE(scene->popover->isShown());

    // The arrow keys: up shorter, down longer; the popover goes 1.5 s later.
    view->handleKeyEvent(EventKeyboard::KeyCode::KEY_UP_ARROW, true);
    view->handleKeyEvent(EventKeyboard::KeyCode::KEY_UP_ARROW, false);
    EXPECT_EQ(app.waterfallSpan.load(), 180000);
    EXPECT_EQ(scene->reloads, 3);
    EXPECT_TRUE(scene->popover->isShown());
    clock += 1499;
    frames(1);
    EXPECT_TRUE(scene->popover->isShown());
    clock += 1;
    frames(1);
    EXPECT_FALSE(scene->popover->isShown());
    view->handleKeyEvent(EventKeyboard::KeyCode::KEY_DOWN_ARROW, true);
    EXPECT_EQ(app.waterfallSpan.load(), 300000);
}
