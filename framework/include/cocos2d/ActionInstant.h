#pragma once
// An action that does its work in one step.
#include "cocos2d/FiniteTimeAction.h"

namespace cocos2d {

class ActionInstant : public FiniteTimeAction {
public:
    bool isDone() const override { return _done; }
    void startWithTarget(Node* target) override;
    void step(float dt) override;

    ActionInstant* clone() const override = 0;

protected:
    ActionInstant() = default;

    bool _done = false;
};

} // namespace cocos2d
