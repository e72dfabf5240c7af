/*
 * A widget that shows a NineSliceImage bar filled to _percent of its content size, growing from
 * the left or the right edge. Every setter stores its value and calls updateBar, which sets the
 * filled size and then pins the sprite to the chosen edge at half height. The sprite's anchor is
 * set to match that edge.
 */
#include "cocos2d/ui/LoadingBar.h"

#include "NineSliceImage.h"
#include "cocos2d/AutoreleaseOnInit.h"
#include "cocos2d/ui/Scale9Sprite.h"

#include <algorithm>
#include <new>

namespace cocos2d {
namespace ui {

LoadingBar::LoadingBar() : _bar(new NineSliceImage())
{
    _ignoreSize = true;
}

LoadingBar::~LoadingBar() = default;

LoadingBar* LoadingBar::create()
{
    auto* bar = new (std::nothrow) LoadingBar();
    return autoreleaseOnInit(bar, bar && bar->init());
}

LoadingBar* LoadingBar::create(const std::string& textureName, float percentage)
{
    return create(textureName, TextureResType::LOCAL, percentage);
}

LoadingBar* LoadingBar::create(const std::string& textureName, TextureResType texType, float percentage)
{
    auto* bar = new (std::nothrow) LoadingBar();
    // A failed allocation or init still goes through autoreleaseOnInit, but with false.
    if (!bar || !bar->init())
        return autoreleaseOnInit(bar, false);
    bar->loadTexture(textureName, texType);
    bar->setPercent(percentage);
    return autoreleaseOnInit(bar, true);
}

bool LoadingBar::init()
{
    if (!Widget::init())
        return false;
    // The left-middle anchor matches the position updateBar gives a bar that fills from the left.
    _bar->sprite()->setAnchorPoint(Vec2(0.0f, 0.5f));
    addChild(_bar->sprite(), -1);
    return true;
}

void LoadingBar::loadTexture(const std::string& texture, TextureResType)
{
    _bar->load(texture);
    updateContentSizeWithNaturalSize();
}

void LoadingBar::setDirection(Direction direction)
{
    _direction = direction;
    // The anchor follows the edge the bar grows from, so the bar stretches away from that edge.
    _bar->sprite()->setAnchorPoint(direction == Direction::LEFT ? Vec2(0.0f, 0.5f) : Vec2(1.0f, 0.5f));
    updateBar();
}

void LoadingBar::setPercent(float percent)
{
    // Values outside the range are clamped, so 150 becomes 100 and -5 becomes 0.
    _percent = std::clamp(percent, 0.0f, 100.0f);
    updateBar();
}

void LoadingBar::setScale9Enabled(bool enabled)
{
    _bar->setScale9Enabled(enabled);
    setScale9Mode(enabled);
    updateBar();
}

void LoadingBar::setCapInsets(const Rect& capInsets)
{
    _bar->setCapInsets(capInsets);
    updateBar();
}

Size LoadingBar::getVirtualRendererSize() const
{
    return _bar->imageSize();
}

Node* LoadingBar::getVirtualRenderer()
{
    return _bar->sprite();
}

void LoadingBar::onSizeChanged()
{
    updateBar();
}

void LoadingBar::updateBar()
{
    const Size& size = getContentSize();
    const bool fromLeft = _direction == Direction::LEFT;
    // For example, a bar 200 wide at 25 percent is drawn 50 wide.
    _bar->setFilled(_percent / 100.0f, size, !fromLeft);
    _bar->sprite()->setPosition(fromLeft ? Vec2(0.0f, size.height / 2.0f) : Vec2(size.width, size.height / 2.0f));
}

} // namespace ui
} // namespace cocos2d
