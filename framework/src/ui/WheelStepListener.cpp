/*
 * Holds one retained custom listener for wheel steps, registered with scene graph priority for a
 * node. Each step's data goes to the take callback, and the event stops when it returns true.
 */
#include "WheelStepListener.h"

#include "cocos2d/Director.h"
#include "cocos2d/EventCustom.h"
#include "cocos2d/EventDispatcher.h"
#include "cocos2d/EventListenerCustom.h"

namespace cocos2d {
namespace ui {

WheelStepListener::WheelStepListener(Take take) : _take(std::move(take)) {}

WheelStepListener::~WheelStepListener()
{
    if (!_listener)
        return;
    // Removes the listener from the dispatcher only while it is still registered, then drops this
    // object's reference.
    if (_listener->isRegistered())
        Director::getInstance()->getEventDispatcher()->removeEventListener(_listener);
    _listener->release();
}

void WheelStepListener::listenOn(Node* node)
{
    // A registered listener is kept. One that was dropped from the dispatcher is released and
    // replaced with a fresh one.
    if (_listener && _listener->isRegistered())
        return;
    if (_listener)
        _listener->release();
    _listener = EventListenerCustom::create(GLView::EVENT_WHEEL_STEP, [this](EventCustom* event) {
        const auto* step = static_cast<const GLView::WheelStep*>(event->getUserData());
        // Events with no step data are ignored.
        if (step && _take(*step))
            event->stopPropagation();
    });
    _listener->retain();
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(_listener, node);
}

} // namespace ui
} // namespace cocos2d
