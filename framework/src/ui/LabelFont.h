#pragma once
// Font handling shared by the widgets that draw text.
#include <string>

namespace cocos2d {

class Label;

namespace ui {

// A font name that names a font file (directly or through the search
// paths) gives that TrueType font; any other name gives the default font.
void applyLabelFont(Label* label, const std::string& fontName, float fontSize);

// Number of characters (code points) in UTF-8 text.
std::size_t utf8Length(const std::string& text);

} // namespace ui
} // namespace cocos2d
