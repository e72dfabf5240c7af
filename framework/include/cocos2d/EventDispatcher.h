#pragma once
// Delivers events to listeners. Order: fixed priorities below 0, then
// listeners bound to nodes (the topmost drawn node first, so children before
// their parent), then fixed priorities above 0. Listeners may be added or
// removed, and nodes removed or released, from inside a callback: removed
// listeners get no further calls, added ones start with the next event.
//
// Keys, typed text and wheel steps (an EventCustom marked as user input)
// and the desktop's pinch (an EventTouch marked as one) go only to the
// listeners of the topmost running, visible modal node (Node::setModal) and
// of its descendants while there is one. The pinch's two touches begin only
// for listeners that follow several touches
// (EventListenerTouchOneByOne::setMultiTouch) and, for a listener bound to a
// node, only when both lie on that node; a listener that claims one of them
// but not the other gets the one it claimed back as cancelled before
// anything moves, so a pinch never acts as one touch.
#include <functional>
#include <string>
#include <vector>

namespace cocos2d {

class Event;
class EventCustom;
class EventListener;
class EventListenerCustom;
class EventTouch;
class Node;

class EventDispatcher {
public:
    EventDispatcher() = default;
    ~EventDispatcher();
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    // Retains the listener. It is paused while the node is not running and
    // removed when the node is cleaned up or destroyed.
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    // Priority 0 is reserved for node-bound listeners.
    void addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority);
    EventListenerCustom* addCustomEventListener(const std::string& eventName,
                                                const std::function<void(EventCustom*)>& callback);

    void removeEventListener(EventListener* listener);
    void removeEventListenersForTarget(Node* target, bool recursive = false);
    void removeCustomEventListeners(const std::string& customEventName);
    void removeAllEventListeners();

    void pauseEventListenersForTarget(Node* target, bool recursive = false);
    void resumeEventListenersForTarget(Node* target, bool recursive = false);

    void setEnabled(bool enabled) { _isEnabled = enabled; }
    bool isEnabled() const { return _isEnabled; }

    void dispatchEvent(Event* event);
    void dispatchCustomEvent(const std::string& eventName, void* optionalUserData = nullptr);

    // A running, visible modal node is topmost and `node` is not within it
    // (an alert over a text entry): the keys, typed text and touches are
    // that node's, not `node`'s.
    bool isCoveredByModal(const Node* node) const;

    // Listeners currently registered (for tests and diagnostics).
    std::size_t getListenerCount() const;
    bool hasEventListener(const std::string& listenerID) const;

private:
    void dispatchTouchEvent(EventTouch* event);
    void dispatchDesktopPinchBegan(EventTouch* event);
    // Registered, enabled, unpaused listeners of one id, in dispatch order;
    // with `modalOnly`, only those a modal node leaves (see above).
    std::vector<EventListener*> listenersInOrder(const std::string& listenerID, bool modalOnly = false);
    void forceRemove(EventListener* listener);
    void setPausedForTarget(Node* target, bool recursive, bool paused);
    void flushPending();

    std::vector<EventListener*> _listeners;
    std::vector<EventListener*> _toAdd;
    int _inDispatch = 0;
    bool _isEnabled = true;
};

} // namespace cocos2d
