/*
 * A push button that draws one of three NineSliceImage sprites (normal, pressed, disabled) under a
 * title label. Loading an image refreshes the size and the look, and onSizeChanged stretches all
 * three images and centres them together with the title. The press-state callbacks choose which
 * image is visible. A missing pressed image falls back to the normal image zoomed by _zoomScale,
 * and a missing disabled image falls back to the normal image drawn through a grey program. When
 * there is no normal image, a non-empty title sets the button's natural size. The grey program
 * state is created the first time it is needed, kept by the button, and its projection is
 * refreshed in visit while it is in use.
 */
#include "cocos2d/ui/Button.h"

#include "GrayProgram.h"
#include "LabelFont.h"
#include "NineSliceImage.h"
#include "cocos2d/AutoreleaseOnInit.h"
#include "cocos2d/Label.h"
#include "cocos2d/backend/ProgramState.h"
#include "cocos2d/ui/Scale9Sprite.h"

#include <new>

namespace cocos2d {
namespace ui {

namespace {
// The images sit below the title, and both sit below children added at the default z of 0.
const int RENDERER_Z = -2;
const int TITLE_Z = -1;
} // namespace

Button::Button()
    : _normal(new NineSliceImage()), _pressed(new NineSliceImage()), _disabled(new NineSliceImage())
{
    _ignoreSize = true;
}

Button::~Button()
{
    // The title was retained in init, and the grey state is owned from createGrayProgramState.
    CC_SAFE_RELEASE(_titleRenderer);
    CC_SAFE_RELEASE(_grayState);
}

Button* Button::create()
{
    auto* button = new (std::nothrow) Button();
    return autoreleaseOnInit(button, button && button->init());
}

Button* Button::create(const std::string& normalImage, const std::string& selectedImage,
                       const std::string& disableImage, TextureResType texType)
{
    auto* button = new (std::nothrow) Button();
    // The textures load only after init, because init is what attaches the image sprites.
    if (!button || !button->init())
        return autoreleaseOnInit(button, false);
    button->loadTextures(normalImage, selectedImage, disableImage, texType);
    return autoreleaseOnInit(button, true);
}

bool Button::init()
{
    if (!Widget::init())
        return false;
    // All three sprites are always attached; showOnly decides which one is visible.
    for (NineSliceImage* image : {_normal.get(), _pressed.get(), _disabled.get()})
        addChild(image->sprite(), RENDERER_Z);
    _titleRenderer = Label::create();
    if (!_titleRenderer)
        return false;
    // This retain balances the release in the destructor.
    _titleRenderer->retain();
    applyLabelFont(_titleRenderer, _titleFontName, _titleFontSize);
    addChild(_titleRenderer, TITLE_Z);
    setTouchEnabled(true);
    applyStateLook();
    onSizeChanged();
    return true;
}

void Button::loadTextures(const std::string& normal, const std::string& selected, const std::string& disabled,
                          TextureResType texType)
{
    loadTextureNormal(normal, texType);
    loadTexturePressed(selected, texType);
    loadTextureDisabled(disabled, texType);
}

void Button::loadTextureNormal(const std::string& normal, TextureResType)
{
    _normal->load(normal);
    // Only the normal image sets the content size; the pressed and disabled images are fitted to
    // the current size.
    updateContentSizeWithNaturalSize();
    _brightStyle = BrightStyle::NONE;
    applyStateLook();
}

void Button::loadTexturePressed(const std::string& selected, TextureResType)
{
    _pressed->load(selected);
    onSizeChanged();
    _brightStyle = BrightStyle::NONE;
    applyStateLook();
}

void Button::loadTextureDisabled(const std::string& disabled, TextureResType)
{
    _disabled->load(disabled);
    onSizeChanged();
    _brightStyle = BrightStyle::NONE;
    applyStateLook();
}

ResourceData Button::getNormalFile() const
{
    // The type is always reported as LOCAL, because the loaders ignore texType.
    return ResourceData(static_cast<int>(TextureResType::LOCAL), _normal->file(), "");
}

ResourceData Button::getPressedFile() const
{
    return ResourceData(static_cast<int>(TextureResType::LOCAL), _pressed->file(), "");
}

ResourceData Button::getDisabledFile() const
{
    return ResourceData(static_cast<int>(TextureResType::LOCAL), _disabled->file(), "");
}

void Button::setScale9Enabled(bool enabled)
{
    for (NineSliceImage* image : {_normal.get(), _pressed.get(), _disabled.get()})
        image->setScale9Enabled(enabled);
    setScale9Mode(enabled);
}

void Button::setCapInsets(const Rect& capInsets)
{
    for (NineSliceImage* image : {_normal.get(), _pressed.get(), _disabled.get()})
        image->setCapInsets(capInsets);
}

// --- title ---------------------------------------------------------------------

void Button::setTitleText(const std::string& text)
{
    // Setting the same text again skips the relayout.
    if (text == _titleRenderer->getString())
        return;
    _titleRenderer->setString(text);
    titleChanged();
}

std::string Button::getTitleText() const
{
    return _titleRenderer->getString();
}

void Button::setTitleColor(const Color3B& color)
{
    // Only the RGB part changes; the title's current alpha is kept.
    _titleRenderer->setTextColor(Color4B(color, _titleRenderer->getTextColor().a));
}

Color3B Button::getTitleColor() const
{
    const Color4B& color = _titleRenderer->getTextColor();
    return Color3B(color.r, color.g, color.b);
}

void Button::setTitleFontSize(float size)
{
    _titleFontSize = size;
    applyLabelFont(_titleRenderer, _titleFontName, size);
    titleChanged();
}

void Button::setTitleFontName(const std::string& fontName)
{
    _titleFontName = fontName;
    applyLabelFont(_titleRenderer, fontName, _titleFontSize);
    titleChanged();
}

void Button::titleChanged()
{
    // The title drives the size only while there is no normal image.
    if (!_normal->isLoaded())
        updateContentSizeWithNaturalSize();
}

// --- size ------------------------------------------------------------------------

Size Button::getVirtualRendererSize() const
{
    // With no normal image, a title such as "OK" gives its label size as the button's natural
    // size; an empty title falls back to the normal image's natural size.
    if (!_normal->isLoaded() && _titleRenderer && !_titleRenderer->getString().empty())
        return _titleRenderer->getContentSize();
    return _normal->naturalSize();
}

Size Button::getNormalTextureSize() const
{
    return _normal->naturalSize();
}

Node* Button::getVirtualRenderer()
{
    // The order of priority is disabled, then pressed, then normal, and each choice is taken only
    // when its image is loaded.
    if (!_bright && _disabled->isLoaded())
        return _disabled->sprite();
    if (_highlighted && _pressed->isLoaded())
        return _pressed->sprite();
    return _normal->sprite();
}

void Button::onSizeChanged()
{
    const Size& size = getContentSize();
    // For a button of 100 by 40, the images and the title are placed at (50, 20).
    const Vec2 centre(size.width / 2.0f, size.height / 2.0f);
    for (NineSliceImage* image : {_normal.get(), _pressed.get(), _disabled.get()}) {
        image->setSize(size);
        image->sprite()->setPosition(centre);
    }
    // _titleRenderer stays null until init creates it, so a size change before that point only
    // touches the images.
    if (_titleRenderer)
        _titleRenderer->setPosition(centre);
}

// --- looks -----------------------------------------------------------------------

void Button::showOnly(NineSliceImage* image)
{
    for (NineSliceImage* each : {_normal.get(), _pressed.get(), _disabled.get()})
        each->sprite()->setVisible(each == image);
}

void Button::onPressStateChangedToNormal()
{
    setGray(false);
    setZoomed(false);
    showOnly(_normal.get());
}

void Button::onPressStateChangedToPressed()
{
    setGray(false);
    // A loaded pressed image is shown as it is; without one, the normal image and the title grow
    // instead.
    if (_pressed->isLoaded()) {
        setZoomed(false);
        showOnly(_pressed.get());
    } else {
        showOnly(_normal.get());
        setZoomed(true);
    }
}

void Button::onPressStateChangedToDisabled()
{
    setZoomed(false);
    if (_disabled->isLoaded()) {
        setGray(false);
        showOnly(_disabled.get());
    } else {
        showOnly(_normal.get());
        setGray(true);
    }
}

void Button::setZoomed(bool zoomed)
{
    // The guard keeps an already zoomed scale from being saved as the base, which would make the
    // title grow a little more each time.
    if (zoomed == _zoomed || !_titleRenderer)
        return;
    _zoomed = zoomed;
    // For example, a _zoomScale of 0.1 gives a factor of 1.1.
    const float factor = 1.0f + _zoomScale;
    if (zoomed) {
        // The title's scale is saved so that unzooming restores it; the normal sprite always goes
        // back to 1.
        _titleScaleX = _titleRenderer->getScaleX();
        _titleScaleY = _titleRenderer->getScaleY();
        _normal->sprite()->setScale(factor);
        _titleRenderer->setScale(_titleScaleX * factor, _titleScaleY * factor);
    } else {
        _normal->sprite()->setScale(1.0f);
        _titleRenderer->setScale(_titleScaleX, _titleScaleY);
    }
}

void Button::setGray(bool gray)
{
    // The grey state is created on first use and then reused for every later grey look.
    if (gray && !_grayState)
        _grayState = createGrayProgramState();
    _normal->sprite()->setProgramState(gray ? _grayState : nullptr);
}

void Button::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // The projection is refreshed only while the normal sprite is actually drawing grey.
    if (_grayState && _normal->sprite()->getProgramState() == _grayState)
        updateGrayProjection(_grayState);
    Widget::visit(renderer, parentTransform, parentFlags);
}

} // namespace ui
} // namespace cocos2d
