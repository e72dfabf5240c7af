#include "cocos2d/FontAtlas.h"

#include "cocos2d/FontFreeType.h"
#include "cocos2d/Texture2D.h"
#include "cocos2d/backend/TextureBackend.h"

#include <algorithm>
#include <memory>

namespace cocos2d {

namespace {

// Blank space around each glyph so linear filtering never reads a neighbour.
constexpr int PADDING = 1;

std::map<FontFreeType*, std::unique_ptr<FontAtlas>>& atlases()
{
    static std::map<FontFreeType*, std::unique_ptr<FontAtlas>> all;
    return all;
}

} // namespace

FontAtlas* FontAtlas::forFont(FontFreeType* font)
{
    if (!font)
        return nullptr;
    auto& all = atlases();
    auto found = all.find(font);
    if (found == all.end())
        found = all.emplace(font, std::unique_ptr<FontAtlas>(new FontAtlas(font))).first;
    return found->second.get();
}

void FontAtlas::purgeCachedData()
{
    for (auto& entry : atlases())
        entry.second->purgeTexturesAtlas();
}

FontAtlas::~FontAtlas()
{
    for (Texture2D* page : _pages)
        page->release();
}

void FontAtlas::purgeTexturesAtlas()
{
    for (Texture2D* page : _pages)
        page->release();
    _pages.clear();
    _letters.clear();
    _penX = _penY = _rowHeight = 0;
    ++_generation;
}

void FontAtlas::addPage()
{
    // Transparent white, so filtering at a glyph's edge fades its alpha
    // without darkening its colour.
    std::vector<unsigned char> blank(static_cast<std::size_t>(PAGE_SIZE) * PAGE_SIZE * 4, 255);
    for (std::size_t i = 3; i < blank.size(); i += 4)
        blank[i] = 0;
    auto* page = new Texture2D();
    page->initWithData(blank.data(), static_cast<ssize_t>(blank.size()), backend::PixelFormat::RGBA8888, PAGE_SIZE,
                       PAGE_SIZE, Size(PAGE_SIZE, PAGE_SIZE));
    _pages.push_back(page);
    _penX = PADDING;
    _penY = PADDING;
    _rowHeight = 0;
}

Texture2D* FontAtlas::getPage(int page) const
{
    return page >= 0 && page < static_cast<int>(_pages.size()) ? _pages[page] : nullptr;
}

const FontAtlas::Letter& FontAtlas::getLetter(char32_t character)
{
    auto found = _letters.find(character);
    if (found != _letters.end())
        return found->second;

    Letter letter;
    const FontFreeType::Glyph glyph = _font->loadGlyph(character, true);
    const int width = std::min(glyph.width, PAGE_SIZE - 2 * PADDING);
    const int height = std::min(glyph.height, PAGE_SIZE - 2 * PADDING);
    if (width > 0 && height > 0) {
        if (_pages.empty())
            addPage();
        if (_penX + width + PADDING > PAGE_SIZE) {
            _penX = PADDING;
            _penY += _rowHeight + PADDING;
            _rowHeight = 0;
        }
        if (_penY + height + PADDING > PAGE_SIZE)
            addPage();
        std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4, 255);
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
                pixels[(static_cast<std::size_t>(row) * width + column) * 4 + 3] =
                    glyph.coverage[static_cast<std::size_t>(row) * glyph.width + column];
        // Straight to the backend: the glyph lands in space no label shows
        // yet, and the label that asked for it asks for its own frame when
        // it is on screen (a hidden one must not draw the window).
        _pages.back()->getBackendTexture()->updateRegion(pixels.data(), _penX, _penY, width, height);
        letter.page = static_cast<int>(_pages.size()) - 1;
        letter.area = Rect(static_cast<float>(_penX), static_cast<float>(_penY), static_cast<float>(width),
                           static_cast<float>(height));
        letter.left = glyph.left;
        letter.top = glyph.top;
        _penX += width + PADDING;
        _rowHeight = std::max(_rowHeight, height);
    }
    return _letters.emplace(character, letter).first->second;
}

} // namespace cocos2d
