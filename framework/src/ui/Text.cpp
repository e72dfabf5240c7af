/*
 * Wraps a retained Label. Font name and size are kept here and reapplied through applyLabelFont,
 * while the string, color and alignments live in the label. Every change that can alter the text's
 * extent calls textChanged, which resizes the widget to the label's natural size through the base
 * class. onSizeChanged then either lets the label size itself or pins it to the widget's size,
 * centered in the widget.
 */
#include "cocos2d/ui/Text.h"

#include "LabelFont.h"
#include "cocos2d/AutoreleaseOnInit.h"
#include "cocos2d/Label.h"

#include <new>

namespace cocos2d {
namespace ui {

Text::Text()
{
    _ignoreSize = true;
}

Text::~Text()
{
    CC_SAFE_RELEASE(_labelRenderer);
}

Text* Text::create()
{
    auto* text = new (std::nothrow) Text();
    return autoreleaseOnInit(text, text && text->init());
}

Text* Text::create(const std::string& textContent, const std::string& fontName, float fontSize)
{
    auto* text = new (std::nothrow) Text();
    return autoreleaseOnInit(text, text && text->init(textContent, fontName, fontSize));
}

bool Text::init()
{
    if (!Widget::init())
        return false;
    _labelRenderer = Label::create();
    if (!_labelRenderer)
        return false;
    _labelRenderer->retain();
    // The font starts from the member defaults, or from the values that init(text, font, size)
    // stored before calling here.
    applyLabelFont(_labelRenderer, _fontName, _fontSize);
    addChild(_labelRenderer, -1);
    textChanged();
    return true;
}

bool Text::init(const std::string& textContent, const std::string& fontName, float fontSize)
{
    _fontName = fontName;
    _fontSize = fontSize;
    if (!init())
        return false;
    setString(textContent);
    return true;
}

void Text::setString(const std::string& text)
{
    // An unchanged string returns at once and triggers no resize.
    if (text == _labelRenderer->getString())
        return;
    _labelRenderer->setString(text);
    textChanged();
}

const std::string& Text::getString() const
{
    return _labelRenderer->getString();
}

void Text::setFontSize(float size)
{
    _fontSize = size;
    applyLabelFont(_labelRenderer, _fontName, size);
    textChanged();
}

void Text::setFontName(const std::string& name)
{
    _fontName = name;
    applyLabelFont(_labelRenderer, name, _fontSize);
    textChanged();
}

void Text::setTextColor(const Color4B& color)
{
    _labelRenderer->setTextColor(color);
}

const Color4B& Text::getTextColor() const
{
    return _labelRenderer->getTextColor();
}

void Text::setTextHorizontalAlignment(TextHAlignment alignment)
{
    _labelRenderer->setHorizontalAlignment(alignment);
    textChanged();
}

TextHAlignment Text::getTextHorizontalAlignment() const
{
    return _labelRenderer->getHorizontalAlignment();
}

void Text::setTextVerticalAlignment(TextVAlignment alignment)
{
    _labelRenderer->setVerticalAlignment(alignment);
    textChanged();
}

TextVAlignment Text::getTextVerticalAlignment() const
{
    return _labelRenderer->getVerticalAlignment();
}

void Text::setTextAreaSize(const Size& size)
{
    // Fixes the widget's size, so onSizeChanged gives the label these dimensions to lay the text
    // out in.
    ignoreContentAdaptWithSize(false);
    setContentSize(size);
}

void Text::textChanged()
{
    updateContentSizeWithNaturalSize();
}

Size Text::getVirtualRendererSize() const
{
    if (!_labelRenderer)
        return Size::ZERO;
    const Size dimensions = _labelRenderer->getDimensions();
    // With no fixed area, the label's own size already is the natural one.
    if (dimensions.width == 0 && dimensions.height == 0)
        return _labelRenderer->getContentSize();
    // The natural size of the text, not of the fixed area it is shown in.
    _labelRenderer->setDimensions(0, 0);
    const Size natural = _labelRenderer->getContentSize();
    // The area is restored, so the query leaves the label's layout as it found it.
    _labelRenderer->setDimensions(dimensions.width, dimensions.height);
    return natural;
}

Node* Text::getVirtualRenderer()
{
    return _labelRenderer;
}

void Text::onSizeChanged()
{
    if (!_labelRenderer)
        return;
    const Size& size = getContentSize();
    // When the size is ignored, the label takes its natural extent.
    if (_ignoreSize)
        _labelRenderer->setDimensions(0, 0);
    else
        _labelRenderer->setDimensions(size.width, size.height);
    _labelRenderer->setPosition(Vec2(size.width / 2.0f, size.height / 2.0f));
}

} // namespace ui
} // namespace cocos2d
