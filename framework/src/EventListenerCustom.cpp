/*
 * Custom-event listener whose ID is the event name and whose single callback receives the event.
 * create returns an autoreleased listener, and clone builds an equal one from the stored name and
 * callback.
 */
#include "cocos2d/EventListenerCustom.h"

#include <new>

namespace cocos2d {

EventListenerCustom* EventListenerCustom::create(const std::string& eventName,
                                                 const std::function<void(EventCustom*)>& callback)
{
    auto* listener = new (std::nothrow) EventListenerCustom(eventName, callback);
    if (listener)
        listener->autorelease();
    return listener;
}

EventListenerCustom* EventListenerCustom::clone()
{
    return create(_listenerID, _onCustomEvent);
}

void EventListenerCustom::invoke(EventCustom* event)
{
    if (_onCustomEvent) {
        // A copy is called, so the callback may replace or clear _onCustomEvent while it runs.
        std::function<void(EventCustom*)> callback = _onCustomEvent;
        callback(event);
    }
}

} // namespace cocos2d
