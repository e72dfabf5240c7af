/*
 * Keeps a list of retained event listeners and delivers touch, keyboard and custom events to them
 * in a fixed order. Listeners with a negative fixed priority run first, then listeners tied to
 * nodes from topmost drawn down, then those with positive priorities. A visible, running modal
 * node can narrow user input to listeners on it or inside it. A counter of nested dispatches
 * defers list changes: listeners added mid-dispatch wait in a pending list, removed ones are only
 * unregistered, and flushPending applies both when the outermost dispatch returns. Touch listeners
 * record the touches they claimed at BEGAN and get later moves, ends and cancels only for those.
 */
#include "cocos2d/EventDispatcher.h"

#include <algorithm>
#include <unordered_map>

#include "cocos2d/Director.h"
#include "cocos2d/EventCustom.h"
#include "cocos2d/EventKeyboard.h"
#include "cocos2d/EventListenerCustom.h"
#include "cocos2d/EventListenerKeyboard.h"
#include "cocos2d/EventListenerTouchOneByOne.h"
#include "cocos2d/EventTouch.h"
#include "cocos2d/Node.h"
#include "cocos2d/Rect.h"
#include "cocos2d/Scene.h"
#include "cocos2d/Touch.h"

namespace cocos2d {

namespace {

// Numbers the nodes of a tree in draw order (children with negative z,
// the node, then the other children).
void numberInDrawOrder(Node* node, std::unordered_map<const Node*, int>& order, int& next)
{
    // Sorting first makes the child list follow local z, so the negative-z children form a prefix.
    // Example: children with z -2, -1 and 3 get numbers before the node for -2 and -1, and after
    // it for 3.
    node->sortAllChildren();
    const auto& children = node->getChildren();
    std::size_t i = 0;
    for (; i < children.size() && children.at(i)->getLocalZOrder() < 0; ++i)
        numberInDrawOrder(children.at(i), order, next);
    order[node] = next++;
    for (; i < children.size(); ++i)
        numberInDrawOrder(children.at(i), order, next);
}

// Holds a listener's node while its callback runs, so a callback that
// releases its own node does not pull the node out from under itself.
class NodeHold {
public:
    explicit NodeHold(Node* node) : _node(node)
    {
        if (_node)
            _node->retain();
    }
    ~NodeHold()
    {
        if (_node)
            _node->release();
    }
    NodeHold(const NodeHold&) = delete;
    NodeHold& operator=(const NodeHold&) = delete;

private:
    Node* _node;
};

// Checked again before each callback, because an earlier callback in the same dispatch may have
// removed, disabled or paused this listener.
bool isDeliverable(const EventListener* listener)
{
    return listener->isRegistered() && listener->isEnabled() && !listener->isPaused();
}

// The running scene's nodes numbered in draw order.
std::unordered_map<const Node*, int> drawOrder()
{
    std::unordered_map<const Node*, int> order;
    int next = 0;
    if (Scene* scene = Director::getInstance()->getRunningScene())
        numberInDrawOrder(scene, order, next);
    return order;
}

// `a` is drawn above `b`: by global z-order, then by draw order.
bool drawnAbove(const std::unordered_map<const Node*, int>& order, const Node* a, const Node* b)
{
    if (a->getGlobalZOrder() != b->getGlobalZOrder())
        return a->getGlobalZOrder() > b->getGlobalZOrder();
    // Both nodes must be in the map, since at() throws for a missing key; listenersInOrder drops
    // listeners with unnumbered nodes before sorting for this reason.
    return order.at(a) > order.at(b);
}

// The topmost running, visible modal node of the numbered ones, or null.
const Node* topmostModal(const std::unordered_map<const Node*, int>& order)
{
    const Node* modal = nullptr;
    // Draw numbers are unique, so drawnAbove settles every pair and the result does not depend on
    // the map's iteration order.
    for (const auto& entry : order)
        if (entry.first->isModal() && entry.first->isVisible() && entry.first->isRunning() &&
            (!modal || drawnAbove(order, entry.first, modal)))
            modal = entry.first;
    return modal;
}

// `node` is `ancestor` or lies within it.
bool isWithin(const Node* node, const Node* ancestor)
{
    // Walks up through parents; running out of parents means the ancestor was never met. A null
    // node gives false.
    while (node && node != ancestor)
        node = node->getParent();
    return node != nullptr;
}

} // namespace

EventDispatcher::~EventDispatcher()
{
    // Each listener in either list holds the one reference taken when it was added.
    for (EventListener* listener : _listeners)
        listener->release();
    for (EventListener* listener : _toAdd)
        listener->release();
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node)
{
    // Null input, a listener that is already registered and one whose checkAvailable fails are all
    // ignored.
    if (!listener || !node || listener->isRegistered() || !listener->checkAvailable())
        return;
    listener->setSceneGraphPriority(node);
    // Priority 0 is reserved for node listeners; the fixed-priority add refuses it.
    listener->setFixedPriority(0);
    // A listener on a node that is not running starts paused.
    listener->setPaused(!node->isRunning());
    listener->setRegistered(true);
    listener->retain();
    (_inDispatch > 0 ? _toAdd : _listeners).push_back(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority)
{
    // Fixed-priority listeners have no node and are never added paused.
    if (!listener || fixedPriority == 0 || listener->isRegistered() || !listener->checkAvailable())
        return;
    listener->setSceneGraphPriority(nullptr);
    listener->setFixedPriority(fixedPriority);
    listener->setPaused(false);
    listener->setRegistered(true);
    listener->retain();
    (_inDispatch > 0 ? _toAdd : _listeners).push_back(listener);
}

EventListenerCustom* EventDispatcher::addCustomEventListener(const std::string& eventName,
                                                             const std::function<void(EventCustom*)>& callback)
{
    // create returns an autoreleased listener, which the add retains. A null from create is passed
    // through and ignored by the add. Priority 1 places custom listeners after all node listeners.
    EventListenerCustom* listener = EventListenerCustom::create(eventName, callback);
    addEventListenerWithFixedPriority(listener, 1);
    return listener;
}

void EventDispatcher::forceRemove(EventListener* listener)
{
    // Unregistering is what stops further calls, since every delivery loop checks isDeliverable
    // before each callback.
    listener->setRegistered(false);
    // Claimed touches are dropped so that, if the listener is added again, it does not receive
    // moves or ends of touches it claimed earlier.
    if (listener->getType() == EventListener::Type::TOUCH_ONE_BY_ONE)
        static_cast<EventListenerTouchOneByOne*>(listener)->claimedTouches().clear();
    // A pending listener was never in the dispatched list, so it can be released at once, even
    // mid-dispatch.
    auto pending = std::find(_toAdd.begin(), _toAdd.end(), listener);
    if (pending != _toAdd.end()) {
        _toAdd.erase(pending);
        listener->release();
        return;
    }
    // While dispatching, the listener stays in the list (unregistered, so
    // it gets no calls) and is dropped when the dispatch ends.
    if (_inDispatch > 0)
        return;
    auto it = std::find(_listeners.begin(), _listeners.end(), listener);
    if (it != _listeners.end()) {
        _listeners.erase(it);
        listener->release();
    }
}

void EventDispatcher::removeEventListener(EventListener* listener)
{
    // Unregistered listeners are ignored, so removing one twice does not release it twice.
    if (!listener || !listener->isRegistered())
        return;
    forceRemove(listener);
}

void EventDispatcher::removeEventListenersForTarget(Node* target, bool recursive)
{
    if (!target)
        return;
    // Matches are collected first because forceRemove erases from the very lists being scanned.
    std::vector<EventListener*> matching;
    for (EventListener* listener : _listeners)
        if (listener->isRegistered() && listener->getAssociatedNode() == target)
            matching.push_back(listener);
    for (EventListener* listener : _toAdd)
        if (listener->isRegistered() && listener->getAssociatedNode() == target)
            matching.push_back(listener);
    for (EventListener* listener : matching)
        forceRemove(listener);
    // Children are visited whether or not the target itself had listeners.
    if (recursive)
        for (Node* child : target->getChildren())
            removeEventListenersForTarget(child, true);
}

void EventDispatcher::removeCustomEventListeners(const std::string& customEventName)
{
    std::vector<EventListener*> matching;
    // For custom listeners the listener ID is the event name they were created with.
    for (auto* list : {&_listeners, &_toAdd})
        for (EventListener* listener : *list)
            if (listener->isRegistered() && listener->getType() == EventListener::Type::CUSTOM &&
                listener->getListenerID() == customEventName)
                matching.push_back(listener);
    for (EventListener* listener : matching)
        forceRemove(listener);
}

void EventDispatcher::removeAllEventListeners()
{
    std::vector<EventListener*> all;
    for (auto* list : {&_listeners, &_toAdd})
        for (EventListener* listener : *list)
            if (listener->isRegistered())
                all.push_back(listener);
    for (EventListener* listener : all)
        forceRemove(listener);
}

void EventDispatcher::pauseEventListenersForTarget(Node* target, bool recursive)
{
    setPausedForTarget(target, recursive, true);
}

void EventDispatcher::resumeEventListenersForTarget(Node* target, bool recursive)
{
    setPausedForTarget(target, recursive, false);
}

void EventDispatcher::setPausedForTarget(Node* target, bool recursive, bool paused)
{
    // Unregistered listeners are touched too. A null target matches the listeners without a node,
    // which are the fixed-priority ones, and then recursion stops.
    for (auto* list : {&_listeners, &_toAdd})
        for (EventListener* listener : *list)
            if (listener->getAssociatedNode() == target)
                listener->setPaused(paused);
    if (recursive && target)
        for (Node* child : target->getChildren())
            setPausedForTarget(child, true, paused);
}

std::size_t EventDispatcher::getListenerCount() const
{
    std::size_t count = 0;
    // Counts pending listeners, but not removed ones that are still in _listeners during a
    // dispatch.
    for (auto* list : {&_listeners, &_toAdd})
        for (EventListener* listener : *list)
            if (listener->isRegistered())
                ++count;
    return count;
}

bool EventDispatcher::hasEventListener(const std::string& listenerID) const
{
    for (auto* list : {&_listeners, &_toAdd})
        for (EventListener* listener : *list)
            if (listener->isRegistered() && listener->getListenerID() == listenerID)
                return true;
    return false;
}

// Reads only _listeners, so pending additions are left out. Example: fixed priorities -5, -1 and
// 2, plus node listeners A (drawn above) and B, give the order -5, -1, A, B, 2.
std::vector<EventListener*> EventDispatcher::listenersInOrder(const std::string& listenerID, bool modalOnly)
{
    std::vector<EventListener*> before, graph, after;
    for (EventListener* listener : _listeners) {
        if (!isDeliverable(listener) || listener->getListenerID() != listenerID)
            continue;
        if (listener->getAssociatedNode())
            graph.push_back(listener);
        else if (listener->getFixedPriority() < 0)
            before.push_back(listener);
        else
            after.push_back(listener);
    }
    // The stable sorts keep registration order among equal priorities.
    auto byPriority = [](const EventListener* a, const EventListener* b) {
        return a->getFixedPriority() < b->getFixedPriority();
    };
    std::stable_sort(before.begin(), before.end(), byPriority);
    std::stable_sort(after.begin(), after.end(), byPriority);

    // modalOnly needs the numbering even without node listeners, because a modal node also clears
    // the fixed-priority groups.
    if (!graph.empty() || modalOnly) {
        // Topmost first: the reverse of draw order, within global z-order.
        const std::unordered_map<const Node*, int> order = drawOrder();
        // Listeners whose node is not in the running scene are dropped; this also keeps every
        // lookup in drawnAbove valid.
        graph.erase(std::remove_if(graph.begin(), graph.end(),
                                   [&](const EventListener* l) { return !order.count(l->getAssociatedNode()); }),
                    graph.end());
        std::stable_sort(graph.begin(), graph.end(), [&](const EventListener* a, const EventListener* b) {
            return drawnAbove(order, a->getAssociatedNode(), b->getAssociatedNode());
        });
        // While a modal node shows, only listeners on it or its descendants remain, and
        // fixed-priority listeners get nothing.
        const Node* modal = modalOnly ? topmostModal(order) : nullptr;
        if (modal) {
            before.clear();
            after.clear();
            graph.erase(std::remove_if(graph.begin(), graph.end(),
                                       [modal](const EventListener* l) {
                                           return !isWithin(l->getAssociatedNode(), modal);
                                       }),
                        graph.end());
        }
    }

    std::vector<EventListener*> result;
    result.reserve(before.size() + graph.size() + after.size());
    result.insert(result.end(), before.begin(), before.end());
    result.insert(result.end(), graph.begin(), graph.end());
    result.insert(result.end(), after.begin(), after.end());
    return result;
}

// Runs the same modal test as listenersInOrder for callers outside a dispatch. The result is false
// when no modal node shows, or when the node lies within the modal one.
bool EventDispatcher::isCoveredByModal(const Node* node) const
{
    const std::unordered_map<const Node*, int> order = drawOrder();
    const Node* modal = topmostModal(order);
    return modal && !isWithin(node, modal);
}

void EventDispatcher::flushPending()
{
    // Listeners removed mid-dispatch are released here, giving back the reference taken when they
    // were added.
    for (auto it = _listeners.begin(); it != _listeners.end();) {
        if (!(*it)->isRegistered()) {
            EventListener* listener = *it;
            it = _listeners.erase(it);
            listener->release();
        } else {
            ++it;
        }
    }
    // Pending listeners move over with the reference they already hold, so no retain is needed.
    _listeners.insert(_listeners.end(), _toAdd.begin(), _toAdd.end());
    _toAdd.clear();
}

void EventDispatcher::dispatchEvent(Event* event)
{
    if (!_isEnabled || !event)
        return;
    // The counter lets dispatches nested inside callbacks defer list changes until the outermost
    // dispatch ends.
    ++_inDispatch;
    event->resetPropagation();
    switch (event->getType()) {
    case Event::Type::TOUCH:
        dispatchTouchEvent(static_cast<EventTouch*>(event));
        break;
    case Event::Type::KEYBOARD: {
        auto* keyEvent = static_cast<EventKeyboard*>(event);
        // Keyboard input respects modal nodes. listenersInOrder returns its own vector, so
        // removals made in callbacks do not disturb this loop.
        for (EventListener* listener : listenersInOrder(EventListenerKeyboard::LISTENER_ID, true)) {
            if (!isDeliverable(listener))
                continue;
            auto* keyboard = static_cast<EventListenerKeyboard*>(listener);
            // Holds the node through the callback and the stop check that follows it.
            NodeHold hold(listener->getAssociatedNode());
            event->setCurrentTarget(listener->getAssociatedNode());
            // The handler is copied, so a callback that replaces its own handler keeps running.
            auto callback = keyEvent->isPressed() ? keyboard->onKeyPressed : keyboard->onKeyReleased;
            if (callback)
                callback(keyEvent->getKeyCode(), event);
            if (event->isStopped())
                break;
        }
        break;
    }
    case Event::Type::CUSTOM: {
        auto* custom = static_cast<EventCustom*>(event);
        // Modal filtering applies only to custom events marked as user input. The type check skips
        // other listeners that share the ID.
        for (EventListener* listener : listenersInOrder(custom->getEventName(), custom->isUserInput())) {
            if (!isDeliverable(listener) || listener->getType() != EventListener::Type::CUSTOM)
                continue;
            NodeHold hold(listener->getAssociatedNode());
            event->setCurrentTarget(listener->getAssociatedNode());
            static_cast<EventListenerCustom*>(listener)->invoke(custom);
            if (event->isStopped())
                break;
        }
        break;
    }
    }
    // Cleared so the event does not keep pointing at a node after the dispatch.
    event->setCurrentTarget(nullptr);
    if (--_inDispatch == 0)
        flushPending();
}

void EventDispatcher::dispatchCustomEvent(const std::string& eventName, void* optionalUserData)
{
    // The event lives only for the length of this call.
    EventCustom event(eventName);
    event.setUserData(optionalUserData);
    dispatchEvent(&event);
}

void EventDispatcher::dispatchTouchEvent(EventTouch* event)
{
    const EventTouch::EventCode code = event->getEventCode();
    // A desktop pinch begins all its touches together and is handed as a group to one multi-touch
    // listener.
    if (event->isDesktopPinch() && code == EventTouch::EventCode::BEGAN) {
        dispatchDesktopPinchBegan(event);
        return;
    }
    // The order is worked out once and used for every touch of the event.
    const std::vector<EventListener*> listeners = listenersInOrder(EventListenerTouchOneByOne::LISTENER_ID);
    for (Touch* touch : event->getTouches()) {
        for (EventListener* base : listeners) {
            if (!isDeliverable(base))
                continue;
            auto* listener = static_cast<EventListenerTouchOneByOne*>(base);
            NodeHold hold(listener->getAssociatedNode());
            event->setCurrentTarget(listener->getAssociatedNode());
            auto& claimed = listener->claimedTouches();
            auto claim = std::find(claimed.begin(), claimed.end(), touch);
            bool isClaimed = false;
            // At BEGAN each listener in order is offered the touch, until one that claims it also
            // swallows it.
            if (code == EventTouch::EventCode::BEGAN) {
                if (listener->onTouchBegan) {
                    isClaimed = listener->onTouchBegan(touch, event);
                    // A listener that removed itself inside onTouchBegan does not record the
                    // claim.
                    if (isClaimed && listener->isRegistered())
                        listener->claimedTouches().push_back(touch);
                }
            } else if (claim != claimed.end()) {
                // Later phases reach only the listeners that claimed this touch at BEGAN.
                isClaimed = true;
                if (code == EventTouch::EventCode::MOVED) {
                    if (listener->onTouchMoved)
                        listener->onTouchMoved(touch, event);
                } else {
                    // The claim is erased before the callback, because the callback may change the
                    // claimed list and leave claim invalid.
                    claimed.erase(claim);
                    auto callback = code == EventTouch::EventCode::ENDED ? listener->onTouchEnded
                                                                         : listener->onTouchCancelled;
                    if (callback)
                        callback(touch, event);
                }
            }
            // A stopped event also ends delivery for the touches not yet handled.
            if (event->isStopped())
                return;
            // Swallowing acts only on a claimed touch; an unclaimed one goes on to lower
            // listeners.
            if (isClaimed && listener->isSwallowTouches())
                break;
        }
    }
}

void EventDispatcher::dispatchDesktopPinchBegan(EventTouch* event)
{
    const std::vector<Touch*>& touches = event->getTouches();
    // Example: in a two-finger pinch, a listener gets onTouchBegan for each finger only when both
    // fingers lie within its node's content rectangle.
    for (EventListener* base : listenersInOrder(EventListenerTouchOneByOne::LISTENER_ID, true)) {
        auto* listener = static_cast<EventListenerTouchOneByOne*>(base);
        if (!isDeliverable(listener) || !listener->isMultiTouch() || !listener->onTouchBegan)
            continue;
        Node* node = listener->getAssociatedNode();
        if (node) {
            // The rectangle is in node space, from the origin to the content size.
            const Rect bounds(Vec2::ZERO, node->getContentSize());
            if (!std::all_of(touches.begin(), touches.end(), [&](const Touch* touch) {
                    return bounds.containsPoint(node->convertToNodeSpace(touch->getLocation()));
                }))
                continue;
        }
        NodeHold hold(node);
        event->setCurrentTarget(node);
        std::vector<Touch*> taken;
        for (Touch* touch : touches) {
            // Stops offering fingers once a callback has removed, disabled or paused the listener.
            if (!isDeliverable(listener))
                break;
            if (listener->onTouchBegan(touch, event) && listener->isRegistered()) {
                listener->claimedTouches().push_back(touch);
                taken.push_back(touch);
            }
        }
        // All or nothing: if a listener claims 1 of 2 fingers, it gets one onTouchCancelled and
        // the pinch moves on to the next listener.
        if (taken.size() != touches.size()) {
            // One finger of a pinch alone would be a one-finger touch.
            for (Touch* touch : taken) {
                auto& claimed = listener->claimedTouches();
                auto claim = std::find(claimed.begin(), claimed.end(), touch);
                // The finger may already be gone if a callback cleared the claims.
                if (claim == claimed.end())
                    continue;
                claimed.erase(claim);
                if (listener->onTouchCancelled)
                    listener->onTouchCancelled(touch, event);
            }
            taken.clear();
        }
        // A listener that took the whole pinch and swallows touches ends the search.
        if (event->isStopped() || (!taken.empty() && listener->isSwallowTouches()))
            return;
    }
}

} // namespace cocos2d
