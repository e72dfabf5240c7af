/*
 * Wraps an interval action and restarts it on the target each time it finishes, with no end. step
 * drives the inner action directly. It carries leftover time into the next round so the loop keeps
 * pace with the clock.
 */
#include "cocos2d/RepeatForever.h"

#include <cmath>
#include <new>

namespace cocos2d {

RepeatForever* RepeatForever::create(ActionInterval* action)
{
    if (!action)
        return nullptr;
    RepeatForever* repeat = new (std::nothrow) RepeatForever();
    if (!repeat)
        return nullptr;
    repeat->initWithDuration(action->getDuration());
    // The inner action is retained for this action's lifetime and released in the destructor.
    action->retain();
    repeat->_innerAction = action;
    repeat->autorelease();
    return repeat;
}

RepeatForever::~RepeatForever()
{
    if (_innerAction)
        _innerAction->release();
}

RepeatForever* RepeatForever::clone() const
{
    return create(_innerAction->clone());
}

RepeatForever* RepeatForever::reverse() const
{
    auto* inner = dynamic_cast<ActionInterval*>(_innerAction->reverse());
    // Returns null when the inner action's reverse is not an interval action.
    return inner ? create(inner) : nullptr;
}

void RepeatForever::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _innerAction->startWithTarget(target);
}

void RepeatForever::stop()
{
    _innerAction->stop();
    ActionInterval::stop();
}

void RepeatForever::step(float dt)
{
    _innerAction->step(dt);
    if (!_target || !_innerAction->isDone())
        return;
    // Carry the time past the end into the next round.
    float duration = _innerAction->getDuration();
    float overshoot = _innerAction->getElapsed() - duration;
    // Example: duration 1 with 2.5 seconds elapsed gives an overshoot of 1.5, more than one round,
    // so fmod cuts it to 0.5. A zero-length inner action skips the fmod.
    if (duration > 0.0f && overshoot > duration)
        overshoot = std::fmod(overshoot, duration);
    _innerAction->stop();
    _innerAction->startWithTarget(_target);
    if (overshoot > 0.0f)
        _innerAction->step(overshoot);
}

} // namespace cocos2d
