#pragma once
// A view without a window: geometry and input only. The director renders
// nothing through it, so scene logic runs without a display.
#include "cocos2d/GLView.h"

namespace fwtest {

class HeadlessView : public cocos2d::GLView {
public:
    // A 960 x 640 frame with a 960 x 640 NO_BORDER design resolution.
    static HeadlessView* create(float width = 960.0f, float height = 640.0f);

    void end() override { _closed = true; }
    bool isOpenGLReady() override { return false; }
    void swapBuffers() override {}
    bool windowShouldClose() override { return _closed; }
    void pollEvents() override {}

private:
    bool _closed = false;
};

} // namespace fwtest
