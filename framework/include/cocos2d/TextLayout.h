#pragma once
// Lays a text out in lines from the advances FreeType gives: explicit line
// breaks, wrapping at a width at the best place the line has to break
// (LineBreaks), horizontal and vertical alignment in a box,
// and shrinking by one scale factor when the text does not fit its box.
// Pure arithmetic: no texture and no GL, so a label's size is known as soon
// as its text is set.
#include <string>
#include <vector>

namespace cocos2d {

class FontFreeType;

class TextLayout {
public:
    enum class HAlign { LEFT, CENTER, RIGHT };
    enum class VAlign { TOP, CENTER, BOTTOM };

    struct Options {
        float wrapWidth = 0;   // > 0: lines are wrapped at this width
        float boxWidth = 0;    // > 0: the content width
        float boxHeight = 0;   // > 0: the content height (unless growToFit)
        HAlign hAlign = HAlign::LEFT;
        VAlign vAlign = VAlign::TOP;
        bool shrinkToFit = false; // scale the laid-out lines down to fit the box
        bool growToFit = false;   // height follows the wrapped text, whatever boxHeight says
    };

    // A character placed on its line: pen position and baseline in the
    // content box (origin bottom left, y up), already scaled.
    struct Placed {
        char32_t character;
        float x;
        float baseline;
    };

    static std::u32string decodeUtf8(const std::string& text);

    void layout(const std::u32string& text, const FontFreeType& font, const Options& options);

    float getWidth() const { return _width; }
    float getHeight() const { return _height; }
    // 1 unless the text was shrunk to fit its box.
    float getScale() const { return _scale; }
    // Unscaled advance sum of each line.
    const std::vector<float>& getLineWidths() const { return _lineWidths; }
    const std::vector<Placed>& getGlyphs() const { return _glyphs; }

private:
    struct Line {
        std::u32string text;
        float width = 0;
    };
    static void wrapParagraph(const std::u32string& paragraph, const FontFreeType& font, float width,
                              std::vector<Line>& lines);

    float _width = 0;
    float _height = 0;
    float _scale = 1;
    std::vector<float> _lineWidths;
    std::vector<Placed> _glyphs;
};

} // namespace cocos2d
