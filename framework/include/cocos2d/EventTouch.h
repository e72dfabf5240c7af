#pragma once
// A touch phase for one or more touches.
#include <vector>

#include "cocos2d/Event.h"

namespace cocos2d {

class Touch;

class EventTouch : public Event {
public:
    enum class EventCode { BEGAN, MOVED, ENDED, CANCELLED };

    EventTouch() : Event(Type::TOUCH) {}

    EventCode getEventCode() const { return _eventCode; }
    void setEventCode(EventCode code) { _eventCode = code; }
    const std::vector<Touch*>& getTouches() const { return _touches; }
    void setTouches(const std::vector<Touch*>& touches) { _touches = touches; }
    // The two made-up touches of the desktop's pinch (the mouse wheel, see
    // GLView::handleMouseScroll).
    void setDesktopPinch(bool pinch) { _desktopPinch = pinch; }
    bool isDesktopPinch() const { return _desktopPinch; }

private:
    EventCode _eventCode = EventCode::BEGAN;
    std::vector<Touch*> _touches;
    bool _desktopPinch = false;
};

} // namespace cocos2d
