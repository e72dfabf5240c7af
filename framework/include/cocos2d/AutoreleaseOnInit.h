#pragma once
// The tail of every create(): an object whose init succeeded goes to the
// autorelease pool, one whose init failed is released (and so deleted).
namespace cocos2d {

template <class T>
T* autoreleaseOnInit(T* object, bool initialised)
{
    if (object && initialised) {
        object->autorelease();
        return object;
    }
    if (object)
        object->release();
    return nullptr;
}

} // namespace cocos2d
