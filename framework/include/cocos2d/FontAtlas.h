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
    // Empties every atlas: their pages are textures of the window's GL
    // context, which goes with the window (the director calls this as it
    // ends). Glyphs are rendered again on demand in the next window.
    static void purgeCachedData();

    // Drops this atlas's pages and glyphs, and starts a new generation.
    void purgeTexturesAtlas();
    // Changes with every purge: quads laid out before refer to pages and
    // places that are gone.
    unsigned int getGeneration() const { return _generation; }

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
    unsigned int _generation = 0;
};

} // namespace cocos2d
