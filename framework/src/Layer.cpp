/*
 * Builds a layer sized to the window whose position marks its bottom-left corner; create passes it
 * and init's result to autoreleaseOnInit.
 */
#include "cocos2d/Layer.h"

#include <new>

#include "cocos2d/AutoreleaseOnInit.h"

#include "cocos2d/Director.h"

namespace cocos2d {

Layer::Layer()
{
    _ignoreAnchorPointForPosition = true;
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

Layer* Layer::create()
{
    Layer* layer = new (std::nothrow) Layer();
    return autoreleaseOnInit(layer, layer && layer->init());
}

bool Layer::init()
{
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

} // namespace cocos2d
