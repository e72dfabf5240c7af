/*
 * Opens FreeType faces for a font file at a pixel size, caches them by path and size, and supplies
 * glyph advances and grey coverage bitmaps. keepFontFile checks a font's bytes in memory and
 * registers them under a path. After that, openFace reads that path from those bytes instead of
 * the disk, so registration must come before the first getFont for that path. Each font other than
 * the default also opens the default font as a fallback face, and loadGlyph takes characters the
 * primary face lacks from it. The FreeType library and both caches are function-local statics,
 * created on first use.
 */
#include "cocos2d/FontFreeType.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace cocos2d {

const char* const FontFreeType::DEFAULT_FONT_PATH = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

namespace {

FT_Library library()
{
    // Initialised once. A failed init leaves it null, and openFace and keepFontFile then refuse
    // every font.
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0)
            l = nullptr;
        return l;
    }();
    return lib;
}

using FontKey = std::pair<std::string, long>;

// Keyed by path and by size in 1/64 pixel, rounded, so sizes that round alike share one
// FontFreeType: 12.0 and 12.005 both give 768.
std::map<FontKey, std::unique_ptr<FontFreeType>>& fontCache()
{
    static std::map<FontKey, std::unique_ptr<FontFreeType>> cache;
    return cache;
}

// The bytes taken for font files (keepFontFile), by full path.
std::map<std::string, std::shared_ptr<const std::string>>& keptFiles()
{
    // Held by shared_ptr so that a face opened from these bytes keeps them alive through
    // _faceBytes, even if the path is later registered again with other bytes.
    static std::map<std::string, std::shared_ptr<const std::string>> files;
    return files;
}

float toPixels(FT_Pos value)
{
    // FreeType metrics are in 26.6 fixed point, so 768 becomes 12.0 pixels.
    return static_cast<float>(value) / 64.0f;
}

std::size_t bigEndian(const unsigned char* bytes, int count)
{
    std::size_t value = 0;
    // Reads count bytes, most significant first: {0x01, 0x02} gives 258.
    for (int i = 0; i < count; ++i)
        value = value << 8 | bytes[i];
    return value;
}

// Whether every table the directory of an SFNT font (TrueType, OpenType)
// lists lies within `bytes`; for a collection, that of its first font,
// the one getFont opens. `error` names the first that does not.
bool tablesWithin(const std::string& bytes, std::string& error)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t length = bytes.size();
    constexpr std::size_t kHeader = 12;
    constexpr std::size_t kEntry = 16; // tag, checksum, offset, length
    // For a collection ('ttcf' header), the first font's directory offset sits at byte 12, and the
    // length >= 16 test keeps that read in bounds. Otherwise the directory starts at 0.
    const std::size_t font = length >= 16 && bytes.compare(0, 4, "ttcf") == 0 ? bigEndian(data + 12, 4) : 0;
    // The table count at offset 4 is read only after the short-circuit has shown the 12-byte
    // header fits. Dividing the remaining room by the entry size, rather than multiplying the
    // count, cannot overflow.
    if (font > length || length - font < kHeader
        || (length - font - kHeader) / kEntry < bigEndian(data + font + 4, 2)) {
        error = "cut short: its table directory runs past the end of the file";
        return false;
    }
    for (std::size_t i = 0, count = bigEndian(data + font + 4, 2); i < count; ++i) {
        const unsigned char* entry = data + font + kHeader + i * kEntry;
        const std::size_t offset = bigEndian(entry + 8, 4);
        // Comparing the size against length - offset never forms offset + size, so the check
        // cannot wrap.
        if (offset > length || bigEndian(entry + 12, 4) > length - offset) {
            error = "cut short: its '" + std::string(reinterpret_cast<const char*>(entry), 4)
                + "' table runs past the end of the file";
            return false;
        }
    }
    return true;
}

// Characters drawn as empty room: their glyphs have no outline.
bool isSpace(char32_t c)
{
    return c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029
        || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Why a glyph of `characters` that `face` has does not load with an
// outline; empty when each does.
std::string unloadableGlyph(FT_Face face, const std::u32string& characters)
{
    for (char32_t c : characters) {
        // Zero-width and space characters are treated like missing ones (index 0), so no outline
        // is demanded of them.
        const FT_UInt index = FontFreeType::isZeroWidth(c) || isSpace(c) ? 0 : FT_Get_Char_Index(face, c);
        // What the font lacks comes from the fallback font.
        if (index == 0)
            continue;
        // Unscaled and unhinted: the outline as the file holds it.
        const bool loaded = FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE) == 0;
        // A glyph is rejected if it fails to load or is an outline with no contours. Bitmap glyphs
        // and other formats pass.
        if (!loaded || (face->glyph->format == FT_GLYPH_FORMAT_OUTLINE && face->glyph->outline.n_contours <= 0)) {
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
            return std::string("the glyph of ") + code + (loaded ? " is empty" : " does not load");
        }
    }
    return "";
}

} // namespace

FT_FaceRec_* FontFreeType::openFace(const std::string& path, float size, std::shared_ptr<const std::string>& bytes)
{
    FT_Library lib = library();
    if (!lib || path.empty())
        return nullptr;
    const auto kept = keptFiles().find(path);
    // For a registered path, the face reads the kept bytes and the caller receives a share of
    // them, so the bytes live as long as the face. Otherwise bytes becomes null and FreeType opens
    // the file.
    bytes = kept == keptFiles().end() ? nullptr : kept->second;
    FT_Face face = nullptr;
    const FT_Error opened = bytes ? FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(bytes->data()),
                                                       static_cast<FT_Long>(bytes->size()), 0, &face)
                                  : FT_New_Face(lib, path.c_str(), 0, &face);
    if (opened != 0)
        return nullptr;
    // One point is one pixel: the size is the em height in pixels.
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0
        || FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(size * 64)), 72, 72) != 0) {
        // The face is released on failure, so a null return holds no face.
        FT_Done_Face(face);
        return nullptr;
    }
    return face;
}

bool FontFreeType::keepFontFile(const std::string& fullPath, std::string bytes, const std::u32string& characters,
                                std::string* error)
{
    // Moved into a shared string first, so the face tested below reads the same buffer that is
    // stored on success.
    auto kept = std::make_shared<const std::string>(std::move(bytes));
    FT_Library lib = library();
    FT_Face face = nullptr;
    std::string why;
    if (!lib || kept->empty()
        || FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(kept->data()), static_cast<FT_Long>(kept->size()),
                              0, &face) != 0)
        why = "not a font that can be read";
    else if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0)
        why = "a font without a Unicode character map";
    else if (!FT_IS_SFNT(face) || tablesWithin(*kept, why))
        why = unloadableGlyph(face, characters);
    if (face)
        FT_Done_Face(face);
    if (!why.empty()) {
        if (error)
            *error = why;
        return false;
    }
    // Replaces any earlier bytes for the path. Fonts already cached keep their share of the old
    // bytes and their open faces.
    keptFiles()[fullPath] = std::move(kept);
    return true;
}

FontFreeType* FontFreeType::getFont(const std::string& fullPath, float size)
{
    // Written as !(size > 0) so that NaN is refused along with zero and negative sizes.
    if (!(size > 0))
        return nullptr;
    const FontKey key(fullPath, std::lround(size * 64));
    auto& cache = fontCache();
    auto found = cache.find(key);
    if (found != cache.end())
        return found->second.get();

    std::unique_ptr<FontFreeType> font(new FontFreeType());
    FT_Face face = openFace(fullPath, size, font->_faceBytes);
    // A failed open is not cached, so a later call tries again.
    if (!face)
        return nullptr;
    font->_path = fullPath;
    font->_size = size;
    font->_face = face;
    if (fullPath != DEFAULT_FONT_PATH)
        font->_fallback = openFace(DEFAULT_FONT_PATH, size, font->_fallbackBytes);
    const FT_Size_Metrics& m = face->size->metrics;
    font->_ascender = std::ceil(toPixels(m.ascender));
    font->_descender = std::floor(toPixels(m.descender));
    // Ascender and descender are rounded outward. With ascender 11.2 and descender -2.7 they
    // become 12 and -3, so the line height is at least 15.
    font->_lineHeight = std::max(std::ceil(toPixels(m.height)), font->_ascender - font->_descender);
    FontFreeType* result = font.get();
    cache.emplace(key, std::move(font));
    return result;
}

FontFreeType::~FontFreeType()
{
    // The faces are closed in the body, which runs before the member byte buffers they read from
    // are destroyed.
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
    // Index 0 means the primary face lacks the character. The fallback is used only if it has the
    // character; otherwise glyph 0 of the primary face is loaded.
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
    // The advance is set before rendering, so a call without a bitmap, or a glyph that fails to
    // render, still returns it.
    glyph.advance = toPixels(slot->advance.x);
    if (!withBitmap || FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
        return glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    // Only 8-bit grey bitmaps are copied. Other modes and empty bitmaps return the glyph with its
    // advance but no coverage.
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.width == 0 || bitmap.rows == 0)
        return glyph;
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.width = static_cast<int>(bitmap.width);
    glyph.height = static_cast<int>(bitmap.rows);
    glyph.coverage.resize(static_cast<std::size_t>(glyph.width) * glyph.height);
    // Copied row by row because the bitmap's pitch, its row stride, can differ from its width.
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
    // Each character's advance is loaded once without a bitmap and then served from _advances.
    const float advance = loadGlyph(c, false).advance;
    _advances.emplace(c, advance);
    return advance;
}

} // namespace cocos2d
