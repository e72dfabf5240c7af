/*
 * Base action: it is done at once, starting sets both targets, and stopping clears only the
 * current one.
 */
#include "cocos2d/Action.h"

namespace cocos2d {

bool Action::isDone() const
{
    return true;
}

void Action::startWithTarget(Node* target)
{
    _originalTarget = target;
    _target = target;
}

void Action::stop()
{
    _target = nullptr;
}

void Action::update(float) {}

} // namespace cocos2d
