/*
 * Drives the shared cocos2d Director on a headless view. SetUp ends any earlier run, installs a
 * fresh view and starts the test's scene with one zero-length frame. The input helpers flip design
 * points to window coordinates and pass them to the view's mouse, scroll and key entries, as a
 * window would. TearDown ends the run and drains the autorelease pool.
 */
#include "HeadlessLayerFixture.h"

#include "AppStateReset.h"
#include "HeadlessView.h"

using namespace cocos2d;

namespace {

// Window coordinates (origin top left) of a design point on the 960 x 640
// view.
float windowY(const Vec2& point)
{
    // Design y 0, the bottom, becomes window y 640, and design y 640 becomes 0.
    return 640.0f - point.y;
}

} // namespace

void HeadlessLayerFixture::SetUp()
{
    resetAppStateForLayers();
    director = Director::getInstance();
    director->end();
    director->setOpenGLView(fwtest::HeadlessView::create());
    scene = createScene();
    director->runWithScene(scene);
    // A zero-length frame makes the scene the running one before any test step or input.
    director->mainLoop(0.0f);
}

void HeadlessLayerFixture::TearDown()
{
    director->end();
    AutoreleasePool::getCurrent()->clear();
}

void HeadlessLayerFixture::step(float dt, int frames)
{
    for (int i = 0; i < frames; ++i)
        director->mainLoop(dt);
}

void HeadlessLayerFixture::press(const Vec2& point)
{
    director->getOpenGLView()->handleMouseEvent(GLView::MouseEventType::PRESS, point.x, windowY(point));
}

void HeadlessLayerFixture::moveTo(const Vec2& point)
{
    director->getOpenGLView()->handleMouseEvent(GLView::MouseEventType::MOVE, point.x, windowY(point));
}

void HeadlessLayerFixture::release(const Vec2& point)
{
    director->getOpenGLView()->handleMouseEvent(GLView::MouseEventType::RELEASE, point.x, windowY(point));
}

void HeadlessLayerFixture::scroll(const Vec2& point, float steps)
{
    director->getOpenGLView()->handleMouseScroll(point.x, windowY(point), steps);
}

void HeadlessLayerFixture::key(EventKeyboard::KeyCode code)
{
    director->getOpenGLView()->handleKeyEvent(code, true);
    // Sends a press and then its release, so each call is one whole key stroke.
    director->getOpenGLView()->handleKeyEvent(code, false);
}
