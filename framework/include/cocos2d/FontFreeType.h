#pragma once
// One TrueType font at one pixel size, read with FreeType, with a fallback
// font for the characters the main font lacks (so no character the program
// writes comes out as an empty box).
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct FT_FaceRec_;

namespace cocos2d {

class FontFreeType {
public:
    // The fallback font for characters the named font does not have, and the
    // font used where no usable font file is named.
    static const char* const DEFAULT_FONT_PATH;

    // One instance per (full path, size), kept for the life of the process.
    // Null when the file cannot be read as a font.
    static FontFreeType* getFont(const std::string& fullPath, float size);
    // Whether `length` bytes at `data` hold a font FreeType reads, with the
    // Unicode character map getFont selects; nothing of it is kept.
    static bool readsAsFont(const unsigned char* data, std::size_t length);

    // A character's glyph: metrics in pixels, y up from the baseline.
    struct Glyph {
        float advance = 0;      // pen movement after the glyph
        int left = 0;           // bitmap's left edge from the pen position
        int top = 0;            // bitmap's top edge above the baseline
        int width = 0;          // bitmap size; 0 for blank glyphs
        int height = 0;
        std::vector<unsigned char> coverage; // width * height, top row first
    };

    // Characters that take no room and draw nothing (variation selectors,
    // zero-width spaces and joiners, control characters).
    static bool isZeroWidth(char32_t c);

    // The glyph for c from the font, or the fallback font when the font has
    // none; the font's own "missing" glyph only when neither has it.
    // withBitmap=false skips rendering (measuring only).
    Glyph loadGlyph(char32_t c, bool withBitmap) const;
    float advanceOf(char32_t c) const;
    // Whether the font or its fallback has a real glyph for c.
    bool hasGlyph(char32_t c) const;

    float getSize() const { return _size; }
    float getAscender() const { return _ascender; }
    float getDescender() const { return _descender; } // negative
    float getLineHeight() const { return _lineHeight; }
    const std::string& getPath() const { return _path; }

    ~FontFreeType();
    FontFreeType(const FontFreeType&) = delete;
    FontFreeType& operator=(const FontFreeType&) = delete;

private:
    FontFreeType() = default;
    static FT_FaceRec_* openFace(const std::string& path, float size);

    std::string _path;
    float _size = 0;
    FT_FaceRec_* _face = nullptr;
    FT_FaceRec_* _fallback = nullptr;
    float _ascender = 0;
    float _descender = 0;
    float _lineHeight = 0;
    mutable std::map<char32_t, float> _advances;
};

} // namespace cocos2d
