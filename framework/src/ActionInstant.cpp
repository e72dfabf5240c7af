/*
 * Instant action: its first step marks it done and applies update(1.0).
 */
#include "cocos2d/ActionInstant.h"

namespace cocos2d {

void ActionInstant::startWithTarget(Node* target)
{
    FiniteTimeAction::startWithTarget(target);
    _done = false;
}

void ActionInstant::step(float)
{
    _done = true;
    update(1.0f);
}

} // namespace cocos2d
