/*
 * An instant action that detaches its target node from its parent when updated, with or without
 * cleanup as chosen at creation; it is its own reverse.
 */
#include "cocos2d/RemoveSelf.h"

#include <new>

#include "cocos2d/Node.h"

namespace cocos2d {

RemoveSelf* RemoveSelf::create(bool isNeedCleanUp)
{
    RemoveSelf* action = new (std::nothrow) RemoveSelf();
    if (!action)
        return nullptr;
    action->_isNeedCleanUp = isNeedCleanUp;
    action->autorelease();
    return action;
}

RemoveSelf* RemoveSelf::clone() const
{
    return create(_isNeedCleanUp);
}

RemoveSelf* RemoveSelf::reverse() const
{
    return clone();
}

void RemoveSelf::update(float)
{
    // Does nothing while no target is set.
    if (_target)
        _target->removeFromParentAndCleanup(_isNeedCleanUp);
}

} // namespace cocos2d
