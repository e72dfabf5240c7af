/*
 * A root node whose content size defaults to the director's window size, with a centred anchor
 * point that is ignored when positioning.
 */
#include "cocos2d/Scene.h"

#include <new>

#include "cocos2d/AutoreleaseOnInit.h"

#include "cocos2d/Director.h"

namespace cocos2d {

Scene::Scene()
{
    // With the anchor ignored for position, the position places the scene's origin corner even
    // though the anchor is centred.
    _ignoreAnchorPointForPosition = true;
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

Scene* Scene::create()
{
    Scene* scene = new (std::nothrow) Scene();
    return autoreleaseOnInit(scene, scene && scene->init());
}

Scene* Scene::createWithSize(const Size& size)
{
    Scene* scene = new (std::nothrow) Scene();
    return autoreleaseOnInit(scene, scene && scene->initWithSize(size));
}

bool Scene::init()
{
    return initWithSize(Director::getInstance()->getWinSize());
}

bool Scene::initWithSize(const Size& size)
{
    setContentSize(size);
    return true;
}

} // namespace cocos2d
