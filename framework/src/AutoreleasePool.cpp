/*
 * Keeps a shared list of objects awaiting a deferred release. The director calls clear after each
 * frame it runs, and each queued object is then released once.
 */
#include "cocos2d/AutoreleasePool.h"

#include <algorithm>

#include "cocos2d/Ref.h"

namespace cocos2d {

AutoreleasePool* AutoreleasePool::getCurrent()
{
    // Never destroyed, like the director that drains it.
    static AutoreleasePool* pool = new AutoreleasePool();
    return pool;
}

void AutoreleasePool::addObject(Ref* object)
{
    _objects.push_back(object);
}

void AutoreleasePool::clear()
{
    std::vector<Ref*> draining;
    // Emptying the list first means an object that is autoreleased during these releases goes into
    // a fresh list, not the one being walked.
    draining.swap(_objects);
    for (Ref* object : draining)
        object->release();
}

bool AutoreleasePool::contains(Ref* object) const
{
    return std::find(_objects.begin(), _objects.end(), object) != _objects.end();
}

} // namespace cocos2d
