#pragma once
// One TrueType font at one pixel size, read with FreeType, with a fallback
// font for the characters the main font lacks (so no character the program
// writes comes out as an empty box).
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
    // Takes `bytes` as what the font file at `fullPath` holds, for the life
    // of the process: every size getFont opens of that path from then on
    // reads them, not the file. They are taken only when they are a whole
    // font: FreeType reads them with a Unicode character map, every table
    // the font's directory lists lies within them (FreeType quietly goes
    // without a table cut off by the file's end, and a label without its
    // glyphs is blank), and the glyph of each of `characters` that the font
    // has loads with an outline (a space's may be empty). False, with why in
    // `error`, when they are not.
    static bool keepFontFile(const std::string& fullPath, std::string bytes, const std::u32string& characters,
                             std::string* error);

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
    // The face of the file at `path` at `size`, from the bytes kept for it
    // (then held in `bytes`, which must outlive the face) or else the file.
    static FT_FaceRec_* openFace(const std::string& path, float size, std::shared_ptr<const std::string>& bytes);

    std::string _path;
    float _size = 0;
    FT_FaceRec_* _face = nullptr;
    FT_FaceRec_* _fallback = nullptr;
    // The kept bytes the faces read, where they read no file.
    std::shared_ptr<const std::string> _faceBytes;
    std::shared_ptr<const std::string> _fallbackBytes;
    float _ascender = 0;
    float _descender = 0;
    float _lineHeight = 0;
    mutable std::map<char32_t, float> _advances;
};

} // namespace cocos2d
