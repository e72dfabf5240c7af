/*
 * Groups a layout's placed glyphs into lines by baseline, starting a new string whenever a glyph's
 * baseline differs from the one before it, and appends each glyph's character as UTF-8.
 */
#include "DrawnLines.h"

#include "cocos2d/TextLayout.h"
#include "cocos2d/Utf8.h"

namespace fwtest {

std::vector<std::string> drawnLines(const cocos2d::TextLayout& layout)
{
    std::vector<std::string> lines;
    float baseline = 0;
    for (const cocos2d::TextLayout::Placed& glyph : layout.getGlyphs()) {
        if (lines.empty() || glyph.baseline != baseline) {
            lines.emplace_back();
            baseline = glyph.baseline;
        }
        lines.back() += cocos2d::encodeUtf8(glyph.character);
    }
    return lines;
}

} // namespace fwtest
