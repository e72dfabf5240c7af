/*
 * Helpers shared by the widgets' labels: font selection with a fallback to the system font, and a
 * count of UTF-8 code points.
 */
#include "LabelFont.h"

#include "cocos2d/Label.h"

namespace cocos2d {
namespace ui {

void applyLabelFont(Label* label, const std::string& fontName, float fontSize)
{
    // An empty name, or a TTF config that fails to load, falls through to the system font with the
    // same name and size.
    if (!fontName.empty() && label->setTTFConfig(TTFConfig(fontName, fontSize)))
        return;
    label->setSystemFontName(fontName);
    label->setSystemFontSize(fontSize);
}

std::size_t utf8Length(const std::string& text)
{
    std::size_t count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++count;
    return count;
}

} // namespace ui
} // namespace cocos2d
