/*
 * Keyboard listener under one shared ID, by which the dispatcher finds every keyboard listener.
 * create returns an autoreleased listener, and clone copies both key handlers onto a new one.
 */
#include "cocos2d/EventListenerKeyboard.h"

#include <new>

namespace cocos2d {

const std::string EventListenerKeyboard::LISTENER_ID = "__cc_keyboard";

EventListenerKeyboard* EventListenerKeyboard::create()
{
    auto* listener = new (std::nothrow) EventListenerKeyboard();
    if (listener)
        listener->autorelease();
    return listener;
}

EventListenerKeyboard* EventListenerKeyboard::clone()
{
    EventListenerKeyboard* copy = create();
    if (copy) {
        copy->onKeyPressed = onKeyPressed;
        copy->onKeyReleased = onKeyReleased;
    }
    return copy;
}

} // namespace cocos2d
