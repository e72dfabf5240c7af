/*
 * Creates a text element for rich text. After the base init of tag, colour and opacity, it stores
 * the text, the font name, the size and the style flags. A failed allocation or init is passed to
 * autoreleaseOnInit as false.
 */
#include "cocos2d/ui/RichElementText.h"

#include "cocos2d/AutoreleaseOnInit.h"

#include <new>

namespace cocos2d {
namespace ui {

RichElementText* RichElementText::create(int tag, const Color3B& color, uint8_t opacity, const std::string& text,
                                         const std::string& fontName, float fontSize, uint32_t flags)
{
    auto* element = new (std::nothrow) RichElementText();
    return autoreleaseOnInit(element, element && element->init(tag, color, opacity, text, fontName, fontSize, flags));
}

bool RichElementText::init(int tag, const Color3B& color, uint8_t opacity, const std::string& text,
                           const std::string& fontName, float fontSize, uint32_t flags)
{
    if (!RichElement::init(tag, color, opacity))
        return false;
    _text = text;
    _fontName = fontName;
    _fontSize = fontSize;
    _flags = flags;
    return true;
}

} // namespace ui
} // namespace cocos2d
