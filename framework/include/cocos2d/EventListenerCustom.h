/*
 * Wraps one callback for the custom events of a single name. The name doubles as the listener ID,
 * which is how the dispatcher matches events and finds listeners to remove by name.
 */
#pragma once
// Receives the custom events of one name.
#include <functional>
#include <string>

#include "cocos2d/EventListener.h"

namespace cocos2d {

class EventCustom;

class EventListenerCustom : public EventListener {
public:
    static EventListenerCustom* create(const std::string& eventName,
                                       const std::function<void(EventCustom*)>& callback);

    // With an empty callback the listener is not available.
    bool checkAvailable() override { return static_cast<bool>(_onCustomEvent); }
    EventListenerCustom* clone() override;
    void invoke(EventCustom* event);

protected:
    EventListenerCustom(const std::string& eventName, const std::function<void(EventCustom*)>& callback)
        : EventListener(Type::CUSTOM, eventName), _onCustomEvent(callback)
    {
    }

    std::function<void(EventCustom*)> _onCustomEvent;
};

} // namespace cocos2d
