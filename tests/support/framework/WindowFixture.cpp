/*
 * For each test, sets up a fresh 960 x 640 director window and an after-draw listener that reads
 * the whole framebuffer into `frame` after every draw. Tests step frames with renderFrame or
 * renderFor. TearDown removes the listener, ends the director and drains the autorelease pool.
 */
#include "WindowFixture.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace fwtest {

void WindowFixture::SetUp()
{
    director = cocos2d::Director::getInstance();
    // The director is ended before a new view is attached, as TearDown also does, so each test
    // begins from an ended director.
    director->end();
    cocos2d::GLContextAttrs attrs;
    cocos2d::GLView::setGLContextAttrs(attrs);
    view = cocos2d::GLViewImpl::createWithRect("framework test", cocos2d::Rect(0, 0, 960, 640), 1.0f, true);
    if (!view)
        GTEST_SKIP() << "no display or no OpenGL 3.3 core context";
    director->setOpenGLView(view);
    view->setDesignResolutionSize(960, 640, cocos2d::ResolutionPolicy::NO_BORDER);
    _capture = director->getEventDispatcher()->addCustomEventListener(
        cocos2d::Director::EVENT_AFTER_DRAW, [this](cocos2d::EventCustom*) {
            int width = 0, height = 0;
            // The size comes from GLFW's framebuffer, not the requested 960 x 640, because the two
            // can differ on a scaled display and the read must match what was drawn.
            glfwGetFramebufferSize(view->getWindow(), &width, &height);
            frame.read(width, height);
        });
}

void WindowFixture::TearDown()
{
    // _capture stays null when SetUp skipped before adding the listener.
    if (_capture)
        director->getEventDispatcher()->removeEventListener(_capture);
    director->end();
    cocos2d::AutoreleasePool::getCurrent()->clear();
}

void WindowFixture::renderFrame(float dt)
{
    director->setNeedsRedraw(); // drawn whether or not anything changed
    director->mainLoop(dt);
}

void WindowFixture::renderFor(float seconds)
{
    // The frame count is truncated: 0.5 s gives 30 frames, and 0.01 s gives 0.6, so none.
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i)
        renderFrame(1.0f / 60.0f);
}

bool WindowFixture::waitForFrameSize(float width, float height)
{
    // Makes up to 100 waits of at most 50 ms each, about 5 s in all, pumping window events so a
    // resize applied by the window manager reaches the view.
    for (int i = 0; i < 100; ++i) {
        if (view->getFrameSize().equals(cocos2d::Size(width, height)))
            return true;
        glfwWaitEventsTimeout(0.05);
    }
    // One last check after the final wait.
    return view->getFrameSize().equals(cocos2d::Size(width, height));
}

} // namespace fwtest
