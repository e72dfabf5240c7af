/*
 * Intrusive reference counting: an object starts with one owner, retain and release move the
 * count, and the release that reaches zero deletes it. autorelease hands one pending release to
 * the current pool.
 */
#include "cocos2d/Ref.h"

#include <cassert>

#include "cocos2d/AutoreleasePool.h"

namespace cocos2d {

Ref::Ref() : _referenceCount(1) {}

Ref::~Ref() = default;

void Ref::retain()
{
    assert(_referenceCount > 0 && "retain on a released object");
    ++_referenceCount;
}

void Ref::release()
{
    assert(_referenceCount > 0 && "release on a released object");
    if (--_referenceCount == 0)
        delete this;
}

Ref* Ref::autorelease()
{
    AutoreleasePool::getCurrent()->addObject(this);
    return this;
}

} // namespace cocos2d
