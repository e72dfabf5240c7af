/*
 * Reads rendered pixels back from OpenGL into Frame values and draws single frames of a scene on
 * demand. openWindow gives the director a 960 x 640 GLViewImpl once per process. renderFrame then
 * runs one main-loop step while an after-draw listener copies the viewport from the back buffer,
 * so the read happens after drawing and before the swap. Frame keeps rows bottom first, as
 * glReadPixels returns them, and savePng flips them for the image file.
 */
#include "FrameCapture.h"

#include <algorithm>
#include <cstdlib>

#include <epoxy/gl.h>

#include "cocos2d/Director.h"
#include "cocos2d/EventDispatcher.h"
#include "cocos2d/EventListenerCustom.h"
#include "cocos2d/GLViewImpl.h"
#include "cocos2d/Image.h"
#include "cocos2d/Scene.h"

using namespace cocos2d;

namespace fwtest {

Color4B Frame::at(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return Color4B(0, 0, 0, 0);
    // Row y starts y * width pixels in, at 4 bytes each: in a 960-wide frame, (2, 1) reads bytes
    // (960 + 2) * 4 = 3848 to 3851.
    const unsigned char* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    return Color4B(p[0], p[1], p[2], p[3]);
}

bool Frame::savePng(const std::string& path) const
{
    std::vector<unsigned char> flipped(rgba.size());
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    // Source row 0 (the bottom) goes to the last row of the copy, so the PNG is written top row
    // first.
    for (int y = 0; y < height; ++y)
        std::copy_n(&rgba[y * row], row, &flipped[(height - 1 - y) * row]);
    // Every alpha byte (offset 3 of each pixel) is set to 255, so the file is opaque whatever
    // alpha the framebuffer held.
    for (std::size_t i = 3; i < flipped.size(); i += 4)
        flipped[i] = 255;
    Image image;
    return image.initWithRawData(flipped.data(), flipped.size(), width, height) && image.saveToFile(path, false);
}

void Frame::saveIfRequested(const std::string& name) const
{
    const char* folder = std::getenv("TREVALO_TEST_SCREENSHOT_DIR");
    if (folder && *folder)
        savePng(std::string(folder) + "/" + name + ".png");
}

Frame readFrame(int width, int height)
{
    Frame frame;
    frame.width = width;
    frame.height = height;
    frame.rgba.assign(static_cast<std::size_t>(width) * height * 4, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, frame.rgba.data());
    return frame;
}

bool openWindow()
{
    Director* director = Director::getInstance();
    // A view set by an earlier call is kept, so later calls reuse the same window.
    if (director->getOpenGLView())
        return true;
    GLViewImpl* view = GLViewImpl::createWithRect("test window", Rect(0, 0, 960, 640));
    if (!view)
        return false;
    director->setOpenGLView(view);
    view->setDesignResolutionSize(960, 640, ResolutionPolicy::NO_BORDER);
    return true;
}

Frame renderFrame(Scene* scene)
{
    Director* director = Director::getInstance();
    // runWithScene is called only when the scene is not already running, so repeated captures of
    // one scene do not restart it.
    if (director->getRunningScene() != scene)
        director->runWithScene(scene);
    Frame frame;
    // The lambda holds the local frame by reference, so the listener is removed before returning;
    // otherwise a later draw would write into an object that no longer exists.
    EventListenerCustom* listener =
        director->getEventDispatcher()->addCustomEventListener(Director::EVENT_AFTER_DRAW, [&frame](EventCustom*) {
            GLint viewport[4] = {0, 0, 0, 0};
            // The read takes the viewport's size, not the 960 x 640 requested, so it covers
            // exactly the area that was drawn.
            glGetIntegerv(GL_VIEWPORT, viewport);
            frame = readFrame(viewport[2], viewport[3]);
        });
    director->setNeedsRedraw(); // a capture wants a drawn frame, changed or not
    director->mainLoop(1.0f / 60.0f);
    director->getEventDispatcher()->removeEventListener(listener);
    return frame;
}

int colourDistance(const Color4B& a, const Color4B& b)
{
    // For (10, 20, 30) against (13, 50, 28), the channel differences are 3, 30 and 2, so the
    // distance is 30.
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

} // namespace fwtest
