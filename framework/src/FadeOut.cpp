/*
 * Fade to opacity 0 built on the fade-to action. reverse gives a fade-in of the same duration, and
 * clone gives a new fade-out.
 */
#include "cocos2d/FadeOut.h"

#include <new>

#include "cocos2d/AutoreleaseOnInit.h"

#include "cocos2d/FadeIn.h"

namespace cocos2d {

FadeOut* FadeOut::create(float duration)
{
    FadeOut* action = new (std::nothrow) FadeOut();
    return autoreleaseOnInit(action, action && action->initWithDuration(duration, 0));
}

FadeOut* FadeOut::clone() const
{
    return create(_duration);
}

FadeTo* FadeOut::reverse() const
{
    return FadeIn::create(_duration);
}

} // namespace cocos2d
