/*
 * Finds the drawing tests' fonts, preferring the copies under the resource root and falling back
 * to fixed system paths, and writes raw RGBA pixels out as PNG fixtures through the framework's
 * Image.
 */
#include "DrawingTestSupport.h"

#include "cocos2d/FileUtils.h"
#include "cocos2d/Image.h"

#include <gtest/gtest.h>

using namespace cocos2d;

namespace drawtest {

namespace {

std::string fontPath(const std::string& resourceName, const std::string& debianPath)
{
    // fullPathForFilename gives an empty string when the resource is not found, so the fallback is
    // used; the fallback path itself is not checked.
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

void writeRgbaPng(const std::string& path, int width, int height, const std::vector<unsigned char>& rgba)
{
    Image image;
    // A failed ASSERT here returns only from this void helper, not from the calling test. rgba
    // must hold width * height * 4 bytes.
    ASSERT_TRUE(image.initWithRawData(rgba.data(), rgba.size(), width, height));
    ASSERT_TRUE(image.saveToFile(path, false)) << image.getError();
}

} // namespace drawtest
