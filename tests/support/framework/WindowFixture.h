#pragma once
// A real 960 x 640 window with the director set up as the program does it.
// Without a display the test is skipped; a fixture built on this one that
// draws in its own SetUp returns from it when IsSkipped(). Frames are
// stepped with Director::mainLoop(dt); the framebuffer is read after
// rendering, before the swap.
#include <gtest/gtest.h>

#include "FramebufferReader.h"
#include "cocos2d.h"

namespace fwtest {

class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Steps one frame and reads the framebuffer before the swap.
    // Steps one frame and draws it, whether or not anything changed.
    void renderFrame(float dt = 1.0f / 60.0f);
    // Draws the whole 60 Hz frames that fit in `seconds`, one by one.
    void renderFor(float seconds);
    // Waits (for window events, bounded) until the frame size is reached.
    bool waitForFrameSize(float width, float height);

    cocos2d::Director* director = nullptr;
    cocos2d::GLViewImpl* view = nullptr;
    FramebufferReader frame;

private:
    cocos2d::EventListenerCustom* _capture = nullptr;
};

} // namespace fwtest
