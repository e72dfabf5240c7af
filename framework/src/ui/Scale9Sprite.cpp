/*
 * A sprite that draws its texture rectangle as up to nine quads, keeping the corners their size
 * and stretching the edges and the centre. The cap insets are the centre rectangle in points
 * within the texture rectangle, and a zero rectangle means the middle third. The per-edge inset
 * getters and setters convert between edge distances and that centre rectangle. updateGeometry
 * rebuilds the vertex and index lists whenever the insets change.
 */
#include "cocos2d/ui/Scale9Sprite.h"

#include "cocos2d/AutoreleaseOnInit.h"
#include "cocos2d/Director.h"
#include "cocos2d/Texture2D.h"
#include "cocos2d/TextureCache.h"

#include <new>

namespace cocos2d {
namespace ui {

namespace {

// Splits a length into (first cap, middle, last cap) for a target length.
void splitAxis(float imageFirst, float imageLast, float target, float out[4])
{
    float first = imageFirst;
    float last = imageLast;
    // Caps that together exceed the target shrink in proportion, and the check for a positive sum
    // avoids dividing by zero. For example, caps of 10 and 10 with a target of 50 give 0, 10, 40,
    // 50; with a target of 10 they give 0, 5, 5, 10.
    if (first + last > target && first + last > 0) {
        const float scale = target / (first + last);
        first *= scale;
        last *= scale;
    }
    out[0] = 0;
    out[1] = first;
    out[2] = target - last;
    out[3] = target;
}

} // namespace

Scale9Sprite* Scale9Sprite::create()
{
    auto* sprite = new (std::nothrow) Scale9Sprite();
    return autoreleaseOnInit(sprite, sprite && sprite->init());
}

Scale9Sprite* Scale9Sprite::create(const std::string& filename)
{
    auto* sprite = new (std::nothrow) Scale9Sprite();
    // This constructor uses Sprite::initWithFile and so keeps the default insets.
    return autoreleaseOnInit(sprite, sprite && sprite->Sprite::initWithFile(filename));
}

Scale9Sprite* Scale9Sprite::create(const std::string& filename, const Rect& rect, const Rect& capInsets)
{
    auto* sprite = new (std::nothrow) Scale9Sprite();
    return autoreleaseOnInit(sprite, sprite && sprite->initWithFile(filename, rect, capInsets));
}

Scale9Sprite* Scale9Sprite::create(const Rect& capInsets, const std::string& filename)
{
    return create(filename, Rect::ZERO, capInsets);
}

bool Scale9Sprite::initWithFile(const std::string& filename, const Rect& rect, const Rect& capInsets)
{
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(filename);
    if (!texture)
        return false;
    _capInsets = capInsets;
    // A zero rectangle stands for the whole texture.
    return initWithTexture(texture, rect.equals(Rect::ZERO) ? Rect(Vec2::ZERO, texture->getContentSize()) : rect);
}

Rect Scale9Sprite::getCapInsets() const
{
    if (!_capInsets.equals(Rect::ZERO))
        return _capInsets;
    const Size& size = _rect.size;
    // For example, with a 90 by 60 rectangle the default centre is at (30, 20) and is 30 by 20.
    return Rect(size.width / 3, size.height / 3, size.width / 3, size.height / 3);
}

void Scale9Sprite::setCapInsets(const Rect& capInsets)
{
    _capInsets = capInsets;
    updateGeometry();
}

float Scale9Sprite::getInsetLeft() const
{
    return getCapInsets().getMinX();
}

float Scale9Sprite::getInsetTop() const
{
    return getCapInsets().getMinY();
}

float Scale9Sprite::getInsetRight() const
{
    return _rect.size.width - getCapInsets().getMaxX();
}

float Scale9Sprite::getInsetBottom() const
{
    return _rect.size.height - getCapInsets().getMaxY();
}

void Scale9Sprite::setInsetLeft(float inset)
{
    // The right inset is read first so that it stays the same. For example, with a width of 90, a
    // right inset of 30 and a new left of 10, the centre is 50 wide.
    const float right = getInsetRight();
    Rect insets = getCapInsets();
    insets.origin.x = inset;
    insets.size.width = _rect.size.width - inset - right;
    setCapInsets(insets);
}

void Scale9Sprite::setInsetRight(float inset)
{
    Rect insets = getCapInsets();
    // The origin stays put and only the width changes to give the new right inset.
    insets.size.width = _rect.size.width - insets.origin.x - inset;
    setCapInsets(insets);
}

void Scale9Sprite::setInsetTop(float inset)
{
    const float bottom = getInsetBottom();
    Rect insets = getCapInsets();
    insets.origin.y = inset;
    // The bottom inset stays put, matching setInsetLeft on the vertical axis.
    insets.size.height = _rect.size.height - inset - bottom;
    setCapInsets(insets);
}

void Scale9Sprite::setInsetBottom(float inset)
{
    Rect insets = getCapInsets();
    insets.size.height = _rect.size.height - insets.origin.y - inset;
    setCapInsets(insets);
}

void Scale9Sprite::updateGeometry()
{
    // The change is noted before the geometry is cleared, so it is recorded even when there is no
    // texture.
    noteChange();
    _vertices.clear();
    _indices.clear();
    // Without a texture nothing is drawn.
    if (!_texture)
        return;
    const Rect insets = getCapInsets();
    const Size& content = getContentSize();
    // Texture columns and rows (rows from the image top), then node-space
    // columns and rows (from the bottom).
    const float textureX[4] = {_rect.getMinX(), _rect.getMinX() + insets.getMinX(),
                               _rect.getMinX() + insets.getMaxX(), _rect.getMaxX()};
    const float textureY[4] = {_rect.getMinY(), _rect.getMinY() + insets.getMinY(),
                               _rect.getMinY() + insets.getMaxY(), _rect.getMaxY()};
    float nodeX[4];
    float nodeTopDown[4];
    splitAxis(insets.getMinX(), _rect.size.width - insets.getMaxX(), content.width, nodeX);
    // The vertical split runs top-down to match texture rows. Rows are turned into node y values,
    // which count from the bottom, by subtracting from the height.
    splitAxis(insets.getMinY(), _rect.size.height - insets.getMaxY(), content.height, nodeTopDown);
    for (int row = 0; row < 3; ++row) {
        const float top = content.height - nodeTopDown[row];
        const float bottom = content.height - nodeTopDown[row + 1];
        for (int column = 0; column < 3; ++column) {
            const Rect area(nodeX[column], bottom, nodeX[column + 1] - nodeX[column], top - bottom);
            const Rect part(textureX[column], textureY[row], textureX[column + 1] - textureX[column],
                            textureY[row + 1] - textureY[row]);
            // Parts with zero width or height, such as a centre squeezed out by large caps, are
            // skipped.
            if (area.size.width > 0 && area.size.height > 0 && part.size.width > 0 && part.size.height > 0)
                appendQuad(area, part);
        }
    }
}

} // namespace ui
} // namespace cocos2d
