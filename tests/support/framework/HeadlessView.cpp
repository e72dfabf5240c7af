/*
 * Makes a HeadlessView whose frame and NO_BORDER design resolution have the same size, so a point
 * is a pixel, and autoreleases it.
 */
#include "HeadlessView.h"

namespace fwtest {

HeadlessView* HeadlessView::create(float width, float height)
{
    auto* view = new HeadlessView();
    view->setFrameSize(width, height);
    view->setDesignResolutionSize(width, height, cocos2d::ResolutionPolicy::NO_BORDER);
    view->autorelease();
    return view;
}

} // namespace fwtest
