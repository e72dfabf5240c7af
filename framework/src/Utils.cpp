/*
 * Screen helpers: snapping a node-space point to the nearest device pixel, and saving the next
 * drawn frame to an image file. A capture registers a one-shot listener on the director's
 * after-draw event. That listener removes itself, reads the back buffer through readFramebuffer,
 * saves it, and reports success and the full path to the caller, with errno holding the save's
 * error or 0. A redraw is requested so the event fires even when the scene is idle.
 */
#include "cocos2d/Utils.h"

#include "cocos2d/Director.h"
#include "cocos2d/GLView.h"
#include "cocos2d/EventDispatcher.h"
#include "cocos2d/EventListenerCustom.h"
#include "cocos2d/FileUtils.h"
#include "cocos2d/Image.h"
#include "cocos2d/Macros.h"
#include "cocos2d/Node.h"
#include "cocos2d/backend/GLContext.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <epoxy/gl.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace cocos2d {
namespace utils {

namespace {

// The frame just drawn, top row first, alpha forced opaque.
bool readFramebuffer(Image& image)
{
    // Reads from whichever GLFW context is current; with none there is nothing to read, and the
    // image is not touched.
    auto* window = static_cast<GLFWwindow*>(backend::GLContext::current());
    if (!window)
        return false;
    int width = 0;
    int height = 0;
    glfwGetFramebufferSize(window, &width, &height);
    if (width <= 0 || height <= 0)
        return false;
    // Four bytes per pixel, packed with alignment 1 so rows carry no padding; for example, 800x600
    // gives 3200-byte rows and a 1,920,000-byte buffer.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    std::vector<unsigned char> bottomUp(rowBytes * height);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    std::vector<unsigned char> topDown(bottomUp.size());
    // GL returns the bottom row first, so output row r is read row height-1-r; for height 600,
    // output row 0 comes from read row 599.
    for (int row = 0; row < height; ++row)
        std::memcpy(&topDown[row * rowBytes], &bottomUp[(height - 1 - row) * rowBytes], rowBytes);
    // Every fourth byte, starting at index 3, is alpha.
    for (std::size_t i = 3; i < topDown.size(); i += 4)
        topDown[i] = 255;
    return image.initWithRawData(topDown.data(), topDown.size(), width, height);
}

} // namespace

// Rounds each axis so the point lands on a whole framebuffer pixel. Pixels per unit is the node's
// world x (or y) scale from m[0] (or m[5]), times the view scale, times the framebuffer scale and
// zoom. For example, 10.3 at 2 pixels per unit gives round(20.6)/2 = 10.5. Rotation and skew terms
// of the transform are not used.
Vec2 nearestPixel(const Node* node, const Vec2& point)
{
    const GLView* view = Director::getInstance()->getOpenGLView();
    if (!node || !view)
        return point;
    const Mat4 toWorld = node->getNodeToWorldTransform();
    const float framebuffer = view->getFramebufferScale() * view->getFrameZoomFactor();
    auto round = [](float value, float pixels) {
        // A zero, negative, NaN or infinite pixel scale leaves the coordinate unrounded instead of
        // dividing by it.
        if (!(pixels > 0.0f) || !std::isfinite(pixels))
            return value;
        return std::round(value * pixels) / pixels;
    };
    return Vec2(round(point.x, toWorld.m[0] * view->getScaleX() * framebuffer),
                round(point.y, toWorld.m[5] * view->getScaleY() * framebuffer));
}

void captureScreen(const std::function<void(bool, const std::string&)>& afterCaptured, const std::string& path)
{
    Director* director = Director::getInstance();
    // A path starting with '/' is used as given; any other is taken relative to the writable path.
    const std::string fullPath =
        !path.empty() && path[0] == '/' ? path : FileUtils::getInstance()->getWritablePath() + path;
    GLView* view = director->getOpenGLView();
    // With no view, GL not ready or no path, failure is reported at once through the callback;
    // errno is cleared because no file call failed.
    if (!view || !view->isOpenGLReady() || path.empty()) {
        errno = 0;
        if (afterCaptured)
            afterCaptured(false, fullPath);
        return;
    }
    EventDispatcher* dispatcher = director->getEventDispatcher();
    // The listener pointer is kept in a shared cell because the closure is made before
    // addCustomEventListener returns it, yet it must remove itself.
    auto listener = std::make_shared<EventListenerCustom*>(nullptr);
    *listener = dispatcher->addCustomEventListener(Director::EVENT_AFTER_DRAW, [=](EventCustom*) {
        // Copies first: removing the listener may free this closure.
        const auto callback = afterCaptured;
        const std::string target = fullPath;
        Director::getInstance()->getEventDispatcher()->removeEventListener(*listener);
        Image image;
        const bool read = readFramebuffer(image);
        errno = 0;
        // errno is cleared before saving so that whatever remains comes from the save; it is
        // captured at once because logging may change it.
        const bool saved = read && image.saveToFile(target, true);
        const int error = saved ? 0 : errno;
        if (!saved)
            CCLOG("captureScreen: could not write \"%s\" %s", target.c_str(), image.getError().c_str());
        if (callback) {
            // Restored just before the callback so the caller sees the save's error, not one left
            // by logging.
            errno = error;
            callback(saved, target);
        }
    });
    // The capture reads the next drawn frame: make sure there is one.
    director->setNeedsRedraw();
}

} // namespace utils
} // namespace cocos2d
