/*
 * Wraps one retained Scale9Sprite as an image part of a widget. load takes the texture from the
 * director's texture cache. Every change of image, mode, insets or texture rectangle goes back
 * through applyInsets, which keeps the sprite's insets in line with _scale9. The sprite's content
 * size is kept across changes of texture and rectangle.
 */
#include "NineSliceImage.h"

#include "cocos2d/Director.h"
#include "cocos2d/Texture2D.h"
#include "cocos2d/TextureCache.h"
#include "cocos2d/ui/Scale9Sprite.h"

namespace cocos2d {
namespace ui {

NineSliceImage::NineSliceImage() : _sprite(Scale9Sprite::create())
{
    // The extra retain keeps the sprite alive while it is a child of a widget, and the destructor
    // releases it.
    _sprite->retain();
}

NineSliceImage::~NineSliceImage()
{
    _sprite->release();
}

bool NineSliceImage::load(const std::string& file)
{
    _file = file;
    Texture2D* texture = file.empty() ? nullptr : Director::getInstance()->getTextureCache()->addImage(file);
    // The size is saved before the texture changes and restored afterwards, unless it was empty.
    const Size size = _sprite->getContentSize();
    if (!texture) {
        _loaded = false;
        _sprite->setTexture(static_cast<Texture2D*>(nullptr));
        return false;
    }
    _loaded = true;
    _sprite->setTexture(texture);
    _sprite->setTextureRect(Rect(Vec2::ZERO, texture->getContentSize()));
    applyInsets();
    if (size.width > 0 && size.height > 0)
        _sprite->setContentSize(size);
    return true;
}

void NineSliceImage::setScale9Enabled(bool enabled)
{
    _scale9 = enabled;
    applyInsets();
}

void NineSliceImage::setCapInsets(const Rect& capInsets)
{
    _capInsets = capInsets;
    applyInsets();
}

void NineSliceImage::setTextureRect(const Rect& rect)
{
    const Size size = _sprite->getContentSize();
    _sprite->setTextureRect(rect);
    applyInsets();
    // The rectangle change may resize the sprite, so the earlier drawing size is put back.
    _sprite->setContentSize(size);
}

Size NineSliceImage::naturalSize() const
{
    // Unloaded parts report a zero size.
    return _loaded ? _sprite->getTextureRect().size : Size::ZERO;
}

Size NineSliceImage::imageSize() const
{
    return _loaded ? _sprite->getTexture()->getContentSize() : Size::ZERO;
}

void NineSliceImage::setSize(const Size& size)
{
    _sprite->setContentSize(size);
}

void NineSliceImage::setFilled(float fraction, const Size& full, bool fromRight)
{
    if (!_loaded)
        return;
    const Size image = imageSize();
    // A nine-slice bar shows the whole image and is sliced by width. A plain bar crops the image:
    // with an image 100 wide, a fraction of 0.3 and fromRight, the rectangle starts at 70 and is
    // 30 wide.
    if (_scale9) {
        setTextureRect(Rect(Vec2::ZERO, image));
    } else {
        const float part = image.width * fraction;
        setTextureRect(Rect(fromRight ? image.width - part : 0.0f, 0, part, image.height));
    }
    const float width = full.width * fraction;
    // At zero fill the sprite is hidden rather than drawn zero wide.
    _sprite->setVisible(width > 0);
    setSize(Size(width, full.height));
}

void NineSliceImage::applyInsets()
{
    if (!_loaded)
        return;
    // Without nine-slice the whole image is the centre part, which
    // stretches both ways: a plain scaled image.
    const Size& image = _sprite->getTextureRect().size;
    // The insets are measured within the current texture rectangle.
    _sprite->setCapInsets(_scale9 ? _capInsets : Rect(0, 0, image.width, image.height));
}

} // namespace ui
} // namespace cocos2d
