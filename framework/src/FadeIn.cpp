/*
 * Fade to opacity 255 built on the fade-to action. reverse gives a fade-out of the same duration,
 * and clone gives a new fade-in.
 */
#include "cocos2d/FadeIn.h"

#include <new>

#include "cocos2d/AutoreleaseOnInit.h"

#include "cocos2d/FadeOut.h"

namespace cocos2d {

FadeIn* FadeIn::create(float duration)
{
    FadeIn* action = new (std::nothrow) FadeIn();
    return autoreleaseOnInit(action, action && action->initWithDuration(duration, 255));
}

FadeIn* FadeIn::clone() const
{
    return create(_duration);
}

FadeTo* FadeIn::reverse() const
{
    return FadeOut::create(_duration);
}

} // namespace cocos2d
