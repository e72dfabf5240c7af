/*
 * Fills a rectangle of its content size with one colour. The init overloads take the real and
 * displayed colour and opacity from a Color4B and size the layer, using the window size when none
 * is given. Draw then queues a renderer command that paints the quad under the node's transform.
 */
#include "cocos2d/LayerColor.h"

#include <new>

#include "cocos2d/AutoreleaseOnInit.h"

#include "cocos2d/Color4F.h"
#include "cocos2d/Director.h"
#include "cocos2d/Renderer.h"

namespace cocos2d {

LayerColor::LayerColor() = default;

LayerColor* LayerColor::create()
{
    LayerColor* layer = new (std::nothrow) LayerColor();
    return autoreleaseOnInit(layer, layer && layer->init());
}

LayerColor* LayerColor::create(const Color4B& color)
{
    LayerColor* layer = new (std::nothrow) LayerColor();
    return autoreleaseOnInit(layer, layer && layer->initWithColor(color));
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height)
{
    LayerColor* layer = new (std::nothrow) LayerColor();
    return autoreleaseOnInit(layer, layer && layer->initWithColor(color, width, height));
}

bool LayerColor::init()
{
    // Defaults to fully transparent black, which draw skips while opacity stays zero.
    return initWithColor(Color4B(0, 0, 0, 0));
}

bool LayerColor::initWithColor(const Color4B& color)
{
    Size size = Director::getInstance()->getWinSize();
    return initWithColor(color, size.width, size.height);
}

bool LayerColor::initWithColor(const Color4B& color, float width, float height)
{
    // Layer::init sizes the layer to the window first; the explicit size set below then replaces
    // it.
    if (!Layer::init())
        return false;
    _realColor = Color3B(color);
    _displayedColor = _realColor;
    _realOpacity = color.a;
    _displayedOpacity = color.a;
    setContentSize(Size(width, height));
    return true;
}

void LayerColor::changeWidth(float width)
{
    setContentSize(Size(width, _contentSize.height));
}

void LayerColor::changeHeight(float height)
{
    setContentSize(Size(_contentSize.width, height));
}

void LayerColor::changeWidthAndHeight(float width, float height)
{
    setContentSize(Size(width, height));
}

void LayerColor::draw(Renderer* renderer, const Mat4& transform, uint32_t)
{
    // Nothing is queued for an invisible or empty layer, e.g. zero opacity or a width of 0.
    if (_displayedOpacity == 0 || _contentSize.width <= 0.0f || _contentSize.height <= 0.0f)
        return;
    Vec2 corners[4] = {transform.transformPoint(Vec2(0.0f, 0.0f)),
                       transform.transformPoint(Vec2(_contentSize.width, 0.0f)),
                       transform.transformPoint(Vec2(0.0f, _contentSize.height)),
                       transform.transformPoint(Vec2(_contentSize.width, _contentSize.height))};
    // Opacity 0..255 becomes 0..1, e.g. 128 gives about 0.502.
    Color4F color(_displayedColor, _displayedOpacity / 255.0f);
    _command.init(_globalZOrder);
    // The lambda captures corners and colour by value, so the queued command keeps this frame's
    // values.
    _command.func = [renderer, corners, color]() { renderer->drawColoredQuad(corners, color); };
    renderer->addCommand(&_command);
}

} // namespace cocos2d
