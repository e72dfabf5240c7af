#pragma once
// Text drawn from a TrueType font through FreeType: UTF-8, explicit line
// breaks, word wrap at a width, alignment, and the overflow rules below.
// Characters the font lacks come from the fallback font (FontFreeType.h).
//
// The layout is computed as soon as anything changes, so getContentSize()
// right after setString() is the size that will be drawn, and widths are
// FreeType's advances, the same numbers the drawing uses.
//
// Colour: each glyph is drawn in the text colour (setTextColor, with its own
// alpha) times the node's displayed colour and opacity.
#include "cocos2d/BlendFunc.h"
#include "cocos2d/Color4B.h"
#include "cocos2d/Node.h"
#include "cocos2d/TextAlignment.h"
#include "cocos2d/TextLayout.h"
#include "cocos2d/TrianglesCommand.h"
#include "cocos2d/V3F_C4B_T2F.h"

#include <memory>
#include <string>
#include <vector>

namespace cocos2d {

class FontAtlas;
class FontFreeType;

struct TTFConfig {
    std::string fontFilePath;
    float fontSize = 12;
    TTFConfig() = default;
    TTFConfig(const std::string& path, float size) : fontFilePath(path), fontSize(size) {}
};

class Label : public Node {
public:
    enum class Overflow {
        NONE,          // wraps at the dimension width; the height is the box's, or the text's when 0
        CLAMP,         // as NONE
        SHRINK,        // one line per explicit break, scaled down until it fits the dimensions
        RESIZE_HEIGHT, // wraps at the dimension width; the height follows the text
    };

    // Null when the font file cannot be found or read.
    static Label* createWithTTF(const std::string& text, const std::string& fontFilePath, float fontSize,
                                const Size& dimensions = Size::ZERO, TextHAlignment hAlignment = TextHAlignment::LEFT,
                                TextVAlignment vAlignment = TextVAlignment::TOP);
    static Label* createWithTTF(const TTFConfig& config, const std::string& text,
                                TextHAlignment hAlignment = TextHAlignment::LEFT, int maxLineWidth = 0);
    // fontName may name a font file; otherwise the default font is used.
    static Label* createWithSystemFont(const std::string& text, const std::string& fontName, float fontSize,
                                       const Size& dimensions = Size::ZERO,
                                       TextHAlignment hAlignment = TextHAlignment::LEFT,
                                       TextVAlignment vAlignment = TextVAlignment::TOP);
    static Label* create();

    bool init() override;

    virtual void setString(const std::string& text);
    virtual const std::string& getString() const { return _text; }

    // Font file and size; false (and nothing changes) when the file cannot be read.
    virtual bool setTTFConfig(const TTFConfig& config);
    const TTFConfig& getTTFConfig() const { return _ttfConfig; }
    void setSystemFontName(const std::string& fontName);
    const std::string& getSystemFontName() const { return _systemFontName; }
    void setSystemFontSize(float fontSize);
    float getSystemFontSize() const { return _ttfConfig.fontSize; }

    virtual void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const { return _textColor; }

    void setAlignment(TextHAlignment hAlignment) { setHorizontalAlignment(hAlignment); }
    void setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment);
    void setHorizontalAlignment(TextHAlignment hAlignment);
    TextHAlignment getHorizontalAlignment() const { return _hAlignment; }
    void setVerticalAlignment(TextVAlignment vAlignment);
    TextVAlignment getVerticalAlignment() const { return _vAlignment; }

    // A width of 0 means no wrapping; a height of 0 means the text's height.
    virtual void setDimensions(float width, float height);
    const Size& getDimensions() const { return _dimensions; }
    void setWidth(float width) { setDimensions(width, _dimensions.height); }
    float getWidth() const { return _dimensions.width; }
    void setHeight(float height) { setDimensions(_dimensions.width, height); }
    float getHeight() const { return _dimensions.height; }
    // Wrap width when no dimension width is set; the content is as wide as
    // the widest line.
    void setMaxLineWidth(float maxLineWidth);
    float getMaxLineWidth() const { return _maxLineWidth; }

    void setOverflow(Overflow overflow);
    Overflow getOverflow() const { return _overflow; }

    void setBlendFunc(const BlendFunc& blendFunc) { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }

    float getLineHeight() const;
    int getStringNumLines() const { return static_cast<int>(_layout.getLineWidths().size()); }
    // The font size the text is drawn at after shrinking.
    float getRenderingFontSize() const { return _ttfConfig.fontSize * _layout.getScale(); }
    const TextLayout& getTextLayout() const { return _layout; }
    // Glyph quads drawn (blank characters have none).
    std::size_t getQuadCount() const;
    // Vertices of the glyph quads on one atlas page, in the label's space.
    const std::vector<V3F_C4B_T2F>& getPageVertices(std::size_t page) const;
    std::size_t getPageCount() const { return _pages.size(); }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    Label();
    ~Label() override;
    void updateColor() override;

private:
    struct Page {
        std::vector<V3F_C4B_T2F> vertices;
        std::vector<unsigned short> indices;
        std::unique_ptr<TrianglesCommand> command;
    };

    bool useFont(const std::string& fullPath, float size);
    // Takes the text and lays it out, whether or not it changed.
    void layOutString(const std::string& text);
    void updateContent();
    void updateQuads();

    std::string _text;
    std::u32string _characters;
    TTFConfig _ttfConfig;
    std::string _systemFontName;
    FontFreeType* _font = nullptr;
    FontAtlas* _atlas = nullptr;
    unsigned int _atlasGeneration = 0; // of the atlas when the quads were laid out
    Color4B _textColor = Color4B::WHITE;
    TextHAlignment _hAlignment = TextHAlignment::LEFT;
    TextVAlignment _vAlignment = TextVAlignment::TOP;
    Size _dimensions;
    float _maxLineWidth = 0;
    Overflow _overflow = Overflow::NONE;
    BlendFunc _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    TextLayout _layout;
    std::vector<Page> _pages;
};

} // namespace cocos2d
