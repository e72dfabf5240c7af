/*
 * Shows a single NineSliceImage sprite as a widget. Loading a texture or setting a texture rect
 * resizes the widget to the image's natural size, and onSizeChanged stretches the sprite to the
 * content size and centres it.
 */
#include "cocos2d/ui/ImageView.h"

#include "NineSliceImage.h"
#include "cocos2d/AutoreleaseOnInit.h"
#include "cocos2d/ui/Scale9Sprite.h"

#include <new>

namespace cocos2d {
namespace ui {

ImageView::ImageView() : _image(new NineSliceImage())
{
    _ignoreSize = true;
}

ImageView::~ImageView() = default;

ImageView* ImageView::create()
{
    auto* view = new (std::nothrow) ImageView();
    return autoreleaseOnInit(view, view && view->init());
}

ImageView* ImageView::create(const std::string& imageFileName, TextureResType texType)
{
    auto* view = new (std::nothrow) ImageView();
    // The texture loads only after init, because init is what attaches the sprite.
    if (!view || !view->init())
        return autoreleaseOnInit(view, false);
    view->loadTexture(imageFileName, texType);
    return autoreleaseOnInit(view, true);
}

bool ImageView::init()
{
    if (!Widget::init())
        return false;
    // The sprite sits at z -1, below children added at the default z.
    addChild(_image->sprite(), -1);
    return true;
}

void ImageView::loadTexture(const std::string& fileName, TextureResType)
{
    _image->load(fileName);
    updateContentSizeWithNaturalSize();
}

void ImageView::setTextureRect(const Rect& rect)
{
    _image->setTextureRect(rect);
    updateContentSizeWithNaturalSize();
}

void ImageView::setScale9Enabled(bool enabled)
{
    _image->setScale9Enabled(enabled);
    // The image and the widget switch to nine-slice together.
    setScale9Mode(enabled);
}

void ImageView::setCapInsets(const Rect& capInsets)
{
    _image->setCapInsets(capInsets);
}

const Rect& ImageView::getCapInsets() const
{
    return _image->getCapInsets();
}

Size ImageView::getVirtualRendererSize() const
{
    return _image->naturalSize();
}

Node* ImageView::getVirtualRenderer()
{
    return _image->sprite();
}

void ImageView::onSizeChanged()
{
    const Size& size = getContentSize();
    _image->setSize(size);
    // For a size of 80 by 60, the sprite is placed at (40, 30).
    _image->sprite()->setPosition(Vec2(size.width / 2.0f, size.height / 2.0f));
}

} // namespace ui
} // namespace cocos2d
