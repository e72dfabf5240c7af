#pragma once
// Receives touches one at a time. A touch goes on to moved/ended only for
// listeners whose onTouchBegan returned true; with swallowing on, a claimed
// touch reaches no listener after this one.
#include <functional>
#include <vector>

#include "cocos2d/EventListener.h"

namespace cocos2d {

class Event;
class Touch;

class EventListenerTouchOneByOne : public EventListener {
public:
    static const std::string LISTENER_ID;

    static EventListenerTouchOneByOne* create();

    void setSwallowTouches(bool needSwallow) { _needSwallow = needSwallow; }
    bool isSwallowTouches() const { return _needSwallow; }
    // The listener follows more than one touch at a time (a pinch). The
    // desktop's pinch (GLView::handleMouseScroll) reaches only such
    // listeners, so a handler of one touch never sees its made-up fingers.
    void setMultiTouch(bool multiTouch) { _multiTouch = multiTouch; }
    bool isMultiTouch() const { return _multiTouch; }

    bool checkAvailable() override { return static_cast<bool>(onTouchBegan); }
    EventListenerTouchOneByOne* clone() override;

    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

    // Touches this listener has claimed (dispatcher bookkeeping).
    std::vector<Touch*>& claimedTouches() { return _claimedTouches; }

protected:
    EventListenerTouchOneByOne() : EventListener(Type::TOUCH_ONE_BY_ONE, LISTENER_ID) {}

    bool _needSwallow = false;
    bool _multiTouch = false;
    std::vector<Touch*> _claimedTouches;
};

} // namespace cocos2d
