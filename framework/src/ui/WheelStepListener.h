#pragma once
// Keeps a scroll view listening to the wheel's steps (GLView::EVENT_WHEEL_STEP)
// while it is in the scene. A step the view takes stops the event, so that
// no pinch follows and no list beneath scrolls too.
#include <functional>

#include "cocos2d/GLView.h"

namespace cocos2d {

class EventListenerCustom;
class Node;

namespace ui {

class WheelStepListener {
public:
    using Take = std::function<bool(const GLView::WheelStep&)>;

    // `take` scrolls for a step at its location and says whether it did.
    explicit WheelStepListener(Take take);
    ~WheelStepListener();
    WheelStepListener(const WheelStepListener&) = delete;
    WheelStepListener& operator=(const WheelStepListener&) = delete;

    // Registers the listener bound to `node` unless it is registered (a
    // removal with cleanup drops it); the node's onEnter calls it.
    void listenOn(Node* node);

private:
    Take _take;
    EventListenerCustom* _listener = nullptr;
};

} // namespace ui
} // namespace cocos2d
