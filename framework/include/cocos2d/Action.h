#pragma once
// The base of every action. An action runs on one target node:
// startWithTarget(), then step(dt) once per frame until isDone(), then stop().
#include "cocos2d/Ref.h"

namespace cocos2d {

class Node;

class Action : public Ref {
public:
    static const int INVALID_TAG = -1;

    virtual Action* clone() const = 0;
    virtual Action* reverse() const { return nullptr; }

    virtual bool isDone() const;
    virtual void startWithTarget(Node* target);
    virtual void stop();
    // Advances by dt seconds.
    virtual void step(float dt) = 0;
    // Applies progress t in 0..1.
    virtual void update(float t);

    Node* getTarget() const { return _target; }
    void setTarget(Node* target) { _target = target; }
    Node* getOriginalTarget() const { return _originalTarget; }
    void setOriginalTarget(Node* target) { _originalTarget = target; }
    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }

protected:
    Action() = default;

    Node* _target = nullptr;
    Node* _originalTarget = nullptr;
    int _tag = INVALID_TAG;
};

} // namespace cocos2d
