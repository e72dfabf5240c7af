#pragma once
// The base of every dispatched event.
#include "cocos2d/Ref.h"

namespace cocos2d {

class Node;

class Event : public Ref {
public:
    enum class Type { TOUCH, KEYBOARD, CUSTOM };

    Type getType() const { return _type; }
    // No further listener receives the event.
    void stopPropagation() { _isStopped = true; }
    bool isStopped() const { return _isStopped; }
    // The node of the listener being called (null for fixed-priority ones).
    Node* getCurrentTarget() const { return _currentTarget; }
    void setCurrentTarget(Node* target) { _currentTarget = target; }
    void resetPropagation() { _isStopped = false; }

protected:
    explicit Event(Type type) : _type(type) {}

    Type _type;
    bool _isStopped = false;
    Node* _currentTarget = nullptr;
};

} // namespace cocos2d
