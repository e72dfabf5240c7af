#pragma once
// The window the drawing benchmarks render into: 960 x 640 with the
// program's design size and search paths, resources from
// TREVALO_RESOURCE_ROOT or else the build's resource folder.
#include <cstdlib>

#include "cocos2d/Director.h"
#include "cocos2d/FileUtils.h"
#include "cocos2d/GLViewImpl.h"

namespace bench_window {

// Opens it once per process; false without a display.
inline bool open(const char* title, const char* buildResourceDir)
{
    cocos2d::Director* director = cocos2d::Director::getInstance();
    if (director->getOpenGLView())
        return true;
    cocos2d::GLViewImpl* view = cocos2d::GLViewImpl::createWithRect(title, cocos2d::Rect(0, 0, 960, 640));
    if (!view)
        return false;
    director->setOpenGLView(view);
    view->setDesignResolutionSize(960, 640, cocos2d::ResolutionPolicy::NO_BORDER);
    cocos2d::FileUtils* files = cocos2d::FileUtils::getInstance();
    if (!std::getenv("TREVALO_RESOURCE_ROOT"))
        files->setDefaultResourceRootPath(buildResourceDir);
    files->setSearchPaths({"res", ""});
    return true;
}

} // namespace bench_window
