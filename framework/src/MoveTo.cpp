/*
 * Moves a node straight from its position at start to a fixed end position.
 */
#include "cocos2d/MoveTo.h"

#include <new>

#include "cocos2d/Node.h"

namespace cocos2d {

MoveTo* MoveTo::create(float duration, const Vec2& position)
{
    MoveTo* action = new (std::nothrow) MoveTo();
    if (!action)
        return nullptr;
    action->initWithDuration(duration);
    action->_endPosition = position;
    action->autorelease();
    return action;
}

MoveTo* MoveTo::clone() const
{
    return create(_duration, _endPosition);
}

void MoveTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _startPosition = target->getPosition();
}

void MoveTo::update(float t)
{
    // Blends start and end by t, e.g. 0.5 from (0,0) to (10,4) gives (5,2); from t 1 on the end is
    // set exactly.
    if (_target)
        _target->setPosition(t >= 1.0f ? _endPosition : _startPosition + (_endPosition - _startPosition) * t);
}

} // namespace cocos2d
