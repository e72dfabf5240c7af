/*
 * Keyboard listener with two optional callbacks that receive the key code and the event. Every
 * instance shares LISTENER_ID, so the dispatcher groups them all under one id.
 */
#pragma once
// Receives key presses and releases.
#include <functional>

#include "cocos2d/EventKeyboard.h"
#include "cocos2d/EventListener.h"

namespace cocos2d {

class EventListenerKeyboard : public EventListener {
public:
    static const std::string LISTENER_ID;

    static EventListenerKeyboard* create();

    // Either callback alone is enough.
    bool checkAvailable() override { return onKeyPressed || onKeyReleased; }
    EventListenerKeyboard* clone() override;

    std::function<void(EventKeyboard::KeyCode, Event*)> onKeyPressed;
    std::function<void(EventKeyboard::KeyCode, Event*)> onKeyReleased;

protected:
    EventListenerKeyboard() : EventListener(Type::KEYBOARD, LISTENER_ID) {}
};

} // namespace cocos2d
