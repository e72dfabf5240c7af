#include "cocos2d/ActionInterval.h"

#include <algorithm>

namespace cocos2d {

bool ActionInterval::initWithDuration(float duration)
{
    _duration = std::max(0.0f, duration);
    _elapsed = 0.0f;
    _firstTick = true;
    _done = false;
    return true;
}

bool ActionInterval::isDone() const
{
    return _done;
}

void ActionInterval::startWithTarget(Node* target)
{
    FiniteTimeAction::startWithTarget(target);
    _elapsed = 0.0f;
    _firstTick = true;
    _done = false;
}

void ActionInterval::step(float dt)
{
    // Every frame's delta counts, the first one included, so an action of
    // duration d finishes d seconds after it was started.
    _firstTick = false;
    _elapsed += std::max(0.0f, dt);
    float progress = _duration > 0.0f ? std::min(1.0f, _elapsed / _duration) : 1.0f;
    _done = _elapsed >= _duration;
    if (_done)
        progress = 1.0f;
    update(progress);
}

} // namespace cocos2d
