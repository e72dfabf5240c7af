/*
 * Runs child actions one after another on a shared target, for the sum of their durations. update
 * turns the sequence's progress into absolute time and walks the children, finishing each one
 * whose span has passed and giving the current one its fraction. A per-child state (0 not started,
 * 1 running, 2 finished) keeps each child started and stopped at most once, even when one large
 * step passes over several children.
 */
#include "cocos2d/Sequence.h"

#include <cstdarg>
#include <new>

#include "cocos2d/AutoreleaseOnInit.h"

namespace cocos2d {

Sequence* Sequence::create(FiniteTimeAction* action1, ...)
{
    va_list args;
    va_start(args, action1);
    // collect reads the variadic list, which callers end with nullptr, as createWithTwoActions
    // does.
    Vector<FiniteTimeAction*> actions = collect(action1, args);
    va_end(args);
    return create(actions);
}

Sequence* Sequence::create(const Vector<FiniteTimeAction*>& actions)
{
    Sequence* sequence = new (std::nothrow) Sequence();
    return autoreleaseOnInit(sequence, sequence && sequence->initWithActions(actions));
}

Sequence* Sequence::createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second)
{
    return create(first, second, nullptr);
}

bool Sequence::initWithActions(const Vector<FiniteTimeAction*>& actions)
{
    float duration = 0.0f;
    // Example: children of 1 and 2 seconds give a 3-second sequence.
    for (FiniteTimeAction* action : actions)
        duration += action->getDuration();
    initWithDuration(duration);
    _actions = actions;
    _state.assign(_actions.size(), 0);
    return true;
}

Sequence* Sequence::clone() const
{
    return create(cloneAll(_actions));
}

Sequence* Sequence::reverse() const
{
    Vector<FiniteTimeAction*> reversed;
    // Returns null when reverseAll fails.
    return reverseAll(_actions, true, &reversed) ? create(reversed) : nullptr;
}

void Sequence::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // Resetting the states makes a reused sequence start every child again.
    _state.assign(_actions.size(), 0);
}

void Sequence::stop()
{
    // Only running children are stopped; finished and unstarted ones are left alone.
    for (std::size_t i = 0; i < _actions.size(); ++i) {
        if (_state[i] == 1) {
            _actions.at(i)->stop();
            _state[i] = 2;
        }
    }
    ActionInterval::stop();
}

void Sequence::update(float t)
{
    // Walk the children on the sequence's own clock: every child whose time
    // has fully passed is finished (its end state applied), the one in
    // progress gets its share.
    const float now = t * _duration;
    float start = 0.0f;
    for (std::size_t i = 0; i < _actions.size(); ++i) {
        FiniteTimeAction* action = _actions.at(i);
        const float duration = action->getDuration();
        if (_state[i] == 2) {
            start += duration;
            continue;
        }
        // Stops at a child whose time has not come, unless the sequence is at its end, when every
        // remaining child must be finished.
        if (now < start && t < 1.0f)
            break;
        if (_state[i] == 0) {
            action->startWithTarget(_target);
            _state[i] = 1;
        }
        if (now >= start + duration || t >= 1.0f) {
            action->update(1.0f);
            // The child may have stopped this sequence (node cleaned up).
            if (_state[i] == 1) {
                action->stop();
                _state[i] = 2;
            }
            if (!_target)
                return;
            start += duration;
            continue;
        }
        // Example: children of 1 and 2 seconds with t 0.5 give now 1.5; the first is finished with
        // update(1) and the second gets (1.5 - 1) / 2 = 0.25.
        action->update(duration > 0.0f ? (now - start) / duration : 1.0f);
        break;
    }
}

} // namespace cocos2d
