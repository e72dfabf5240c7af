#pragma once
// An action spread over its duration. A duration of 0 completes on the
// first step (the frame after it was started).
#include "cocos2d/FiniteTimeAction.h"

namespace cocos2d {

class ActionInterval : public FiniteTimeAction {
public:
    float getElapsed() const { return _elapsed; }

    bool isDone() const override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;

    ActionInterval* clone() const override = 0;

protected:
    ActionInterval() = default;
    bool initWithDuration(float duration);

    float _elapsed = 0.0f;
    bool _firstTick = true;
    bool _done = false;
};

} // namespace cocos2d
