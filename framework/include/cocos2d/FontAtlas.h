#pragma once
// The glyphs of one font at one size, rendered on demand into texture
// pages (white, with the glyph coverage as straight alpha, so the vertex
// colour tints them). One atlas per font and size, shared by every label.
#include "cocos2d/Rect.h"

#include <map>
#include <vector>

namespace cocos2d {

class FontFreeType;
class Texture2D;

class FontAtlas {
public:
    static constexpr int PAGE_SIZE = 512;

    struct Letter {
        int page = -1;  // -1: nothing to draw (blank or zero-width)
        Rect area;      // in the page, texture points, origin top left
        int left = 0;   // bitmap offset from the pen position
        int top = 0;    // bitmap top above the baseline
    };

    // The atlas of a font, made on first use and kept with the font.
    static FontAtlas* forFont(FontFreeType* font);

    // Renders the character into a page when it is not there yet.
    const Letter& getLetter(char32_t character);
    Texture2D* getPage(int page) const;
    std::size_t getPageCount() const { return _pages.size(); }
    FontFreeType* getFont() const { return _font; }

    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

private:
    explicit FontAtlas(FontFreeType* font) : _font(font) {}
    void addPage();

    FontFreeType* _font;
    std::map<char32_t, Letter> _letters;
    std::vector<Texture2D*> _pages;
    int _penX = 0;
    int _penY = 0;
    int _rowHeight = 0;
};

} // namespace cocos2d
