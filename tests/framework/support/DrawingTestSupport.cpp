#include "DrawingTestSupport.h"

#include "cocos2d/Director.h"
#include "cocos2d/EventDispatcher.h"
#include "cocos2d/EventListenerCustom.h"
#include "cocos2d/FileUtils.h"
#include "cocos2d/GLViewImpl.h"
#include "cocos2d/Image.h"
#include "cocos2d/Scene.h"

#include <epoxy/gl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace cocos2d;

namespace drawtest {

namespace {

std::string fontPath(const std::string& resourceName, const std::string& debianPath)
{
    const std::string inResources = FileUtils::getInstance()->fullPathForFilename(resourceName);
    return inResources.empty() ? debianPath : inResources;
}

} // namespace

std::string regularFontPath()
{
    return fontPath("fonts/mplus-TESTFLIGHT-063/mplus-1c-regular.ttf",
                    "/usr/share/fonts/truetype/migmix/migu-1c-regular.ttf");
}

std::string boldFontPath()
{
    return fontPath("fonts/mplus-TESTFLIGHT-063/mplus-1c-bold.ttf", "/usr/share/fonts/truetype/migmix/migu-1c-bold.ttf");
}

std::string scratchPath(const std::string& name)
{
    const char* folder = std::getenv("TREVALO_TEST_TMP");
    return std::string(folder && *folder ? folder : "/tmp") + "/" + name;
}

void writeRgbaPng(const std::string& path, int width, int height, const std::vector<unsigned char>& rgba)
{
    Image image;
    ASSERT_TRUE(image.initWithRawData(rgba.data(), rgba.size(), width, height));
    ASSERT_TRUE(image.saveToFile(path, false)) << image.getError();
}

Color4B Frame::at(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return Color4B();
    const unsigned char* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    return Color4B(p[0], p[1], p[2], p[3]);
}

bool openWindow()
{
    Director* director = Director::getInstance();
    if (director->getOpenGLView())
        return true;
    GLViewImpl* view = GLViewImpl::createWithRect("drawing tests", Rect(0, 0, 960, 640));
    if (!view)
        return false;
    director->setOpenGLView(view);
    return true;
}

Frame renderFrame(Scene* scene)
{
    Director* director = Director::getInstance();
    if (director->getRunningScene() != scene)
        director->runWithScene(scene);
    Frame frame;
    EventListenerCustom* listener =
        director->getEventDispatcher()->addCustomEventListener(Director::EVENT_AFTER_DRAW, [&frame](EventCustom*) {
            GLint viewport[4] = {0, 0, 0, 0};
            glGetIntegerv(GL_VIEWPORT, viewport);
            frame.width = viewport[2];
            frame.height = viewport[3];
            frame.rgba.assign(static_cast<std::size_t>(frame.width) * frame.height * 4, 0);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadBuffer(GL_BACK);
            glReadPixels(0, 0, frame.width, frame.height, GL_RGBA, GL_UNSIGNED_BYTE, frame.rgba.data());
        });
    director->mainLoop(1.0f / 60.0f);
    director->getEventDispatcher()->removeEventListener(listener);
    return frame;
}

int colourDistance(const Color4B& a, const Color4B& b)
{
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

} // namespace drawtest
