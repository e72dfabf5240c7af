/*
 * Interval action that moves a node's opacity from its value at start to a fixed target.
 * startWithTarget records the starting opacity, and each update interpolates linearly by the
 * progress t.
 */
#include "cocos2d/FadeTo.h"

#include <cmath>
#include <new>

#include "cocos2d/AutoreleaseOnInit.h"

#include "cocos2d/Node.h"

namespace cocos2d {

FadeTo* FadeTo::create(float duration, uint8_t opacity)
{
    FadeTo* action = new (std::nothrow) FadeTo();
    return autoreleaseOnInit(action, action && action->initWithDuration(duration, opacity));
}

bool FadeTo::initWithDuration(float duration, uint8_t opacity)
{
    ActionInterval::initWithDuration(duration);
    _toOpacity = opacity;
    return true;
}

FadeTo* FadeTo::clone() const
{
    return create(_duration, _toOpacity);
}

void FadeTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _fromOpacity = target->getOpacity();
}

void FadeTo::update(float t)
{
    if (!_target)
        return;
    float value = _fromOpacity + (static_cast<float>(_toOpacity) - _fromOpacity) * t;
    // Rounds to nearest, and t of 1 or more lands exactly on the target. Example: from 0 to 255 at
    // t = 0.5 gives 127.5, which rounds to 128.
    _target->setOpacity(t >= 1.0f ? _toOpacity : static_cast<uint8_t>(std::lround(value)));
}

} // namespace cocos2d
