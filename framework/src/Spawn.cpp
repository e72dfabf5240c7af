/*
 * Runs child actions in parallel on one target for as long as the longest of them. startWithTarget
 * starts every child together. update turns the shared progress into each child's own fraction and
 * stops a child once it reaches 1, and a finished flag per child keeps any child from being
 * stopped twice.
 */
#include "cocos2d/Spawn.h"

#include <algorithm>
#include <cstdarg>
#include <new>

#include "cocos2d/AutoreleaseOnInit.h"

namespace cocos2d {

Spawn* Spawn::create(FiniteTimeAction* action1, ...)
{
    va_list args;
    va_start(args, action1);
    Vector<FiniteTimeAction*> actions = collect(action1, args);
    va_end(args);
    return create(actions);
}

Spawn* Spawn::create(const Vector<FiniteTimeAction*>& actions)
{
    Spawn* spawn = new (std::nothrow) Spawn();
    return autoreleaseOnInit(spawn, spawn && spawn->initWithActions(actions));
}

Spawn* Spawn::createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second)
{
    return create(first, second, nullptr);
}

bool Spawn::initWithActions(const Vector<FiniteTimeAction*>& actions)
{
    float duration = 0.0f;
    for (FiniteTimeAction* action : actions)
        duration = std::max(duration, action->getDuration());
    initWithDuration(duration);
    _actions = actions;
    _finished.assign(_actions.size(), false);
    return true;
}

Spawn* Spawn::clone() const
{
    return create(cloneAll(_actions));
}

Spawn* Spawn::reverse() const
{
    Vector<FiniteTimeAction*> reversed;
    // Returns null when reverseAll fails.
    return reverseAll(_actions, false, &reversed) ? create(reversed) : nullptr;
}

void Spawn::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _finished.assign(_actions.size(), false);
    // Every child starts at the same moment, so each reads its starting values from the target
    // together.
    for (FiniteTimeAction* action : _actions)
        action->startWithTarget(target);
}

void Spawn::stop()
{
    for (std::size_t i = 0; i < _actions.size(); ++i) {
        if (!_finished[i]) {
            _finished[i] = true;
            _actions.at(i)->stop();
        }
    }
    ActionInterval::stop();
}

void Spawn::update(float t)
{
    const float now = t * _duration;
    for (std::size_t i = 0; i < _actions.size(); ++i) {
        if (_finished[i])
            continue;
        FiniteTimeAction* action = _actions.at(i);
        const float duration = action->getDuration();
        // Example: spawn of 3 seconds with a 1-second child: t 0.2 gives now 0.6 and progress 0.6;
        // at t 0.5, now 1.5 clamps to 1 and the child finishes. At t 1, and for zero-length
        // children, progress is 1.
        float progress = (duration > 0.0f && t < 1.0f) ? std::min(1.0f, now / duration) : 1.0f;
        action->update(progress);
        if (!_target)
            return;
        // The flag is checked again because the child's update may have stopped the spawn, and
        // stop() has then already stopped and flagged every child.
        if (progress >= 1.0f && !_finished[i]) {
            _finished[i] = true;
            action->stop();
        }
    }
}

} // namespace cocos2d
