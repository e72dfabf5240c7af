#pragma once
// The base of every listener. A listener bound to a node (scene-graph
// priority) is paused while the node is not running.
#include <string>

#include "cocos2d/Ref.h"

namespace cocos2d {

class Node;

class EventListener : public Ref {
public:
    enum class Type { UNKNOWN, TOUCH_ONE_BY_ONE, KEYBOARD, CUSTOM };

    virtual bool checkAvailable() = 0;
    virtual EventListener* clone() = 0;

    Type getType() const { return _type; }
    // Custom listeners: the event name; others: a fixed id per type.
    const std::string& getListenerID() const { return _listenerID; }

    void setEnabled(bool enabled) { _isEnabled = enabled; }
    bool isEnabled() const { return _isEnabled; }

    // Managed by the dispatcher.
    void setPaused(bool paused) { _paused = paused; }
    bool isPaused() const { return _paused; }
    void setRegistered(bool registered) { _isRegistered = registered; }
    bool isRegistered() const { return _isRegistered; }
    void setSceneGraphPriority(Node* node) { _node = node; }
    Node* getAssociatedNode() const { return _node; }
    void setFixedPriority(int priority) { _fixedPriority = priority; }
    int getFixedPriority() const { return _fixedPriority; }

protected:
    EventListener(Type type, const std::string& listenerID) : _type(type), _listenerID(listenerID) {}

    Type _type;
    std::string _listenerID;
    bool _isEnabled = true;
    bool _paused = false;
    bool _isRegistered = false;
    Node* _node = nullptr;
    int _fixedPriority = 0;
};

} // namespace cocos2d
