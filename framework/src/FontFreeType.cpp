#include "cocos2d/FontFreeType.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>

namespace cocos2d {

const char* const FontFreeType::DEFAULT_FONT_PATH = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

namespace {

FT_Library library()
{
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0)
            l = nullptr;
        return l;
    }();
    return lib;
}

using FontKey = std::pair<std::string, long>;

std::map<FontKey, std::unique_ptr<FontFreeType>>& fontCache()
{
    static std::map<FontKey, std::unique_ptr<FontFreeType>> cache;
    return cache;
}

float toPixels(FT_Pos value)
{
    return static_cast<float>(value) / 64.0f;
}

} // namespace

FT_FaceRec_* FontFreeType::openFace(const std::string& path, float size)
{
    FT_Library lib = library();
    FT_Face face = nullptr;
    if (!lib || path.empty() || FT_New_Face(lib, path.c_str(), 0, &face) != 0)
        return nullptr;
    // One point is one pixel: the size is the em height in pixels.
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0
        || FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(size * 64)), 72, 72) != 0) {
        FT_Done_Face(face);
        return nullptr;
    }
    return face;
}

bool FontFreeType::readsAsFont(const unsigned char* data, std::size_t length)
{
    FT_Library lib = library();
    FT_Face face = nullptr;
    if (!lib || !data || length == 0 || FT_New_Memory_Face(lib, data, static_cast<FT_Long>(length), 0, &face) != 0)
        return false;
    const bool unicode = FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0;
    FT_Done_Face(face);
    return unicode;
}

FontFreeType* FontFreeType::getFont(const std::string& fullPath, float size)
{
    if (!(size > 0))
        return nullptr;
    const FontKey key(fullPath, std::lround(size * 64));
    auto& cache = fontCache();
    auto found = cache.find(key);
    if (found != cache.end())
        return found->second.get();

    FT_Face face = openFace(fullPath, size);
    if (!face)
        return nullptr;
    std::unique_ptr<FontFreeType> font(new FontFreeType());
    font->_path = fullPath;
    font->_size = size;
    font->_face = face;
    if (fullPath != DEFAULT_FONT_PATH)
        font->_fallback = openFace(DEFAULT_FONT_PATH, size);
    const FT_Size_Metrics& m = face->size->metrics;
    font->_ascender = std::ceil(toPixels(m.ascender));
    font->_descender = std::floor(toPixels(m.descender));
    font->_lineHeight = std::max(std::ceil(toPixels(m.height)), font->_ascender - font->_descender);
    FontFreeType* result = font.get();
    cache.emplace(key, std::move(font));
    return result;
}

FontFreeType::~FontFreeType()
{
    if (_fallback)
        FT_Done_Face(_fallback);
    if (_face)
        FT_Done_Face(_face);
}

bool FontFreeType::isZeroWidth(char32_t c)
{
    return c < 0x20 || c == 0x7F || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0x200B && c <= 0x200F)
        || c == 0x2060 || c == 0xFEFF || (c >= 0xE0100 && c <= 0xE01EF);
}

bool FontFreeType::hasGlyph(char32_t c) const
{
    return FT_Get_Char_Index(_face, c) != 0 || (_fallback && FT_Get_Char_Index(_fallback, c) != 0);
}

FontFreeType::Glyph FontFreeType::loadGlyph(char32_t c, bool withBitmap) const
{
    Glyph glyph;
    if (isZeroWidth(c))
        return glyph;
    FT_Face face = _face;
    FT_UInt index = FT_Get_Char_Index(_face, c);
    if (index == 0 && _fallback) {
        const FT_UInt other = FT_Get_Char_Index(_fallback, c);
        if (other != 0) {
            face = _fallback;
            index = other;
        }
    }
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0)
        return glyph;
    FT_GlyphSlot slot = face->glyph;
    glyph.advance = toPixels(slot->advance.x);
    if (!withBitmap || FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
        return glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.width == 0 || bitmap.rows == 0)
        return glyph;
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.width = static_cast<int>(bitmap.width);
    glyph.height = static_cast<int>(bitmap.rows);
    glyph.coverage.resize(static_cast<std::size_t>(glyph.width) * glyph.height);
    for (int row = 0; row < glyph.height; ++row)
        std::memcpy(&glyph.coverage[static_cast<std::size_t>(row) * glyph.width],
                    bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch, glyph.width);
    return glyph;
}

float FontFreeType::advanceOf(char32_t c) const
{
    auto found = _advances.find(c);
    if (found != _advances.end())
        return found->second;
    const float advance = loadGlyph(c, false).advance;
    _advances.emplace(c, advance);
    return advance;
}

} // namespace cocos2d
