/*
 * An interval action that turns its target by a fixed angle from wherever it stood when started,
 * linearly over the duration; its reverse turns by the negated angle.
 */
#include "cocos2d/RotateBy.h"

#include <new>

#include "cocos2d/Node.h"

namespace cocos2d {

RotateBy* RotateBy::create(float duration, float deltaAngle)
{
    RotateBy* action = new (std::nothrow) RotateBy();
    if (!action)
        return nullptr;
    action->initWithDuration(duration);
    action->_deltaAngle = deltaAngle;
    action->autorelease();
    return action;
}

RotateBy* RotateBy::clone() const
{
    return create(_duration, _deltaAngle);
}

RotateBy* RotateBy::reverse() const
{
    return create(_duration, -_deltaAngle);
}

void RotateBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _startAngle = target->getRotation();
}

void RotateBy::update(float t)
{
    // Example: start angle 30, delta 90 and t 0.5 give a rotation of 75.
    if (_target)
        _target->setRotation(_startAngle + _deltaAngle * t);
}

} // namespace cocos2d
