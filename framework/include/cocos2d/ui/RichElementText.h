#pragma once
// A run of text in one font, size, colour and style (BOLD_FLAG,
// UNDERLINE_FLAG) for a RichText.
#include <string>

#include "cocos2d/ui/RichElement.h"

namespace cocos2d {
namespace ui {

class RichElementText : public RichElement {
public:
    // fontName: a font file (TrueType) or a system font name.
    static RichElementText* create(int tag, const Color3B& color, uint8_t opacity, const std::string& text,
                                   const std::string& fontName, float fontSize, uint32_t flags = 0);

    bool init(int tag, const Color3B& color, uint8_t opacity, const std::string& text, const std::string& fontName,
              float fontSize, uint32_t flags);

    const std::string& getText() const { return _text; }
    const std::string& getFontName() const { return _fontName; }
    float getFontSize() const { return _fontSize; }
    uint32_t getFlags() const { return _flags; }
    bool isBold() const { return (_flags & BOLD_FLAG) != 0; }
    bool isUnderlined() const { return (_flags & UNDERLINE_FLAG) != 0; }

protected:
    RichElementText() : RichElement(Type::TEXT) {}

    std::string _text;
    std::string _fontName;
    float _fontSize = 0;
    uint32_t _flags = 0;
};

} // namespace ui
} // namespace cocos2d
