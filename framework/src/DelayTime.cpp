/*
 * An action that waits for its duration without changing anything. Cloning or reversing it gives a
 * new delay of the same length.
 */
#include "cocos2d/DelayTime.h"

#include <new>

#include "cocos2d/AutoreleaseOnInit.h"

namespace cocos2d {

DelayTime* DelayTime::create(float duration)
{
    DelayTime* action = new (std::nothrow) DelayTime();
    return autoreleaseOnInit(action, action && action->initWithDuration(duration));
}

DelayTime* DelayTime::clone() const
{
    return create(_duration);
}

DelayTime* DelayTime::reverse() const
{
    return create(_duration);
}

void DelayTime::update(float) {}

} // namespace cocos2d
