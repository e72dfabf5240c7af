/*
 * One-by-one touch listener under one shared ID. create returns an autoreleased listener, and
 * clone copies the four phase handlers plus the swallow and multi-touch flags onto a new one;
 * touches claimed by the original are not copied.
 */
#include "cocos2d/EventListenerTouchOneByOne.h"

#include <new>

namespace cocos2d {

const std::string EventListenerTouchOneByOne::LISTENER_ID = "__cc_touch_one_by_one";

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create()
{
    auto* listener = new (std::nothrow) EventListenerTouchOneByOne();
    if (listener)
        listener->autorelease();
    return listener;
}

EventListenerTouchOneByOne* EventListenerTouchOneByOne::clone()
{
    EventListenerTouchOneByOne* copy = create();
    if (copy) {
        copy->onTouchBegan = onTouchBegan;
        copy->onTouchMoved = onTouchMoved;
        copy->onTouchEnded = onTouchEnded;
        copy->onTouchCancelled = onTouchCancelled;
        copy->_needSwallow = _needSwallow;
        copy->_multiTouch = _multiTouch;
    }
    return copy;
}

} // namespace cocos2d
