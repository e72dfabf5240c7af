#pragma once
// A named event with an optional pointer to data owned by the sender. One
// that carries the user's input (typed text, a wheel step) follows the
// modal rule as keys do (EventDispatcher).
#include <string>

#include "cocos2d/Event.h"

namespace cocos2d {

class EventCustom : public Event {
public:
    explicit EventCustom(const std::string& eventName) : Event(Type::CUSTOM), _eventName(eventName) {}

    const std::string& getEventName() const { return _eventName; }
    void setUserData(void* data) { _userData = data; }
    void* getUserData() const { return _userData; }
    void setUserInput(bool input) { _userInput = input; }
    bool isUserInput() const { return _userInput; }

private:
    std::string _eventName;
    void* _userData = nullptr;
    bool _userInput = false;
};

} // namespace cocos2d
