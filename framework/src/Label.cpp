/*
 * Shows text as textured quads: it loads a FreeType font and that font's glyph atlas, decodes
 * UTF-8 text into characters, places them with TextLayout, and turns each placed glyph into a quad
 * on the atlas page that holds it. Setters that affect placement call updateContent, which lays
 * out again, sets the content size, and rebuilds the quads. Colour changes only rebuild the quads.
 * Nothing is laid out until a font has loaded. draw sends one TrianglesCommand per non-empty page,
 * and first rebuilds the quads if the atlas generation has moved on.
 */
#include "cocos2d/Label.h"

#include "cocos2d/AutoreleaseOnInit.h"
#include "cocos2d/FileUtils.h"
#include "cocos2d/FontAtlas.h"
#include "cocos2d/FontFreeType.h"
#include "cocos2d/Renderer.h"
#include "cocos2d/Texture2D.h"

#include <new>

namespace cocos2d {

namespace {

// CENTER and RIGHT are translated directly; LEFT, and any other value, gives LEFT.
TextLayout::HAlign toLayout(TextHAlignment alignment)
{
    switch (alignment) {
    case TextHAlignment::CENTER: return TextLayout::HAlign::CENTER;
    case TextHAlignment::RIGHT: return TextLayout::HAlign::RIGHT;
    case TextHAlignment::LEFT: break;
    }
    return TextLayout::HAlign::LEFT;
}

// CENTER and BOTTOM are translated directly; TOP, and any other value, gives TOP.
TextLayout::VAlign toLayout(TextVAlignment alignment)
{
    switch (alignment) {
    case TextVAlignment::CENTER: return TextLayout::VAlign::CENTER;
    case TextVAlignment::BOTTOM: return TextLayout::VAlign::BOTTOM;
    case TextVAlignment::TOP: break;
    }
    return TextLayout::VAlign::TOP;
}

std::string resolveFontFile(const std::string& name)
{
    // An empty name gives an empty path, which every caller treats as a failure.
    return name.empty() ? std::string() : FileUtils::getInstance()->fullPathForFilename(name);
}

} // namespace

Label::Label() = default;
Label::~Label() = default;

Label* Label::create()
{
    auto* label = new (std::nothrow) Label();
    // The default font at size 12.
    return autoreleaseOnInit(label, label && label->init() && label->useFont(FontFreeType::DEFAULT_FONT_PATH, 12));
}

Label* Label::createWithTTF(const std::string& text, const std::string& fontFilePath, float fontSize,
                            const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    auto* label = new (std::nothrow) Label();
    // If the label cannot be allocated, fails init, or its font does not load, the failure goes to
    // autoreleaseOnInit before any layout happens.
    if (!label || !label->init() || !label->setTTFConfig(TTFConfig(fontFilePath, fontSize)))
        return autoreleaseOnInit(label, false);
    // Fields are set directly so the text is laid out once, instead of once per setter.
    label->_dimensions = dimensions;
    label->_hAlignment = hAlignment;
    label->_vAlignment = vAlignment;
    label->layOutString(text);
    return autoreleaseOnInit(label, true);
}

Label* Label::createWithTTF(const TTFConfig& config, const std::string& text, TextHAlignment hAlignment,
                            int maxLineWidth)
{
    Label* label = createWithTTF(text, config.fontFilePath, config.fontSize, Size::ZERO, hAlignment);
    // A maximum line width of 0 or less is not applied. It only wraps when there is no box width,
    // as here with Size::ZERO (see updateContent).
    if (label && maxLineWidth > 0)
        label->setMaxLineWidth(static_cast<float>(maxLineWidth));
    return label;
}

Label* Label::createWithSystemFont(const std::string& text, const std::string& fontName, float fontSize,
                                   const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    auto* label = new (std::nothrow) Label();
    if (!label || !label->init())
        return autoreleaseOnInit(label, false);
    // The requested name is kept even when the default font ends up being used.
    label->_systemFontName = fontName;
    const std::string file = resolveFontFile(fontName);
    // A name that cannot be resolved or loaded falls back to the default font at the same size;
    // only a failure of that default fails creation.
    if (file.empty() || !label->useFont(file, fontSize)) {
        if (!label->useFont(FontFreeType::DEFAULT_FONT_PATH, fontSize))
            return autoreleaseOnInit(label, false);
    }
    label->_dimensions = dimensions;
    label->_hAlignment = hAlignment;
    label->_vAlignment = vAlignment;
    label->layOutString(text);
    return autoreleaseOnInit(label, true);
}

bool Label::init()
{
    if (!Node::init())
        return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    return true;
}

bool Label::useFont(const std::string& fullPath, float size)
{
    FontFreeType* font = FontFreeType::getFont(fullPath, size);
    if (!font)
        return false;
    _font = font;
    // The atlas is switched along with the font, so glyph lookups in updateQuads match the font in
    // use.
    _atlas = FontAtlas::forFont(font);
    // Only the size is recorded here; setTTFConfig records the path once the load has succeeded.
    _ttfConfig.fontSize = size;
    updateContent();
    return true;
}

bool Label::setTTFConfig(const TTFConfig& config)
{
    const std::string file = resolveFontFile(config.fontFilePath);
    if (file.empty() || !useFont(file, config.fontSize))
        return false;
    // Stores the name as given, not the resolved path.
    _ttfConfig.fontFilePath = config.fontFilePath;
    return true;
}

void Label::setSystemFontName(const std::string& fontName)
{
    _systemFontName = fontName;
    const std::string file = resolveFontFile(fontName);
    if (file.empty() || !useFont(file, _ttfConfig.fontSize))
        useFont(FontFreeType::DEFAULT_FONT_PATH, _ttfConfig.fontSize);
}

void Label::setSystemFontSize(float fontSize)
{
    // With no font loaded yet, the size is not applied or stored.
    if (_font)
        useFont(_font->getPath(), fontSize);
}

void Label::setString(const std::string& text)
{
    // The same text again, empty included, changes nothing.
    if (text == _text)
        return;
    layOutString(text);
}

// Skips setString's equality check, so the creators lay out even empty text.
void Label::layOutString(const std::string& text)
{
    _text = text;
    _characters = TextLayout::decodeUtf8(text);
    updateContent();
}

void Label::setTextColor(const Color4B& color)
{
    if (_textColor == color)
        return;
    _textColor = color;
    // Colour lives only in the vertices, so the layout is not redone.
    updateQuads();
}

void Label::setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    if (_hAlignment == hAlignment && _vAlignment == vAlignment)
        return;
    _hAlignment = hAlignment;
    _vAlignment = vAlignment;
    updateContent();
}

void Label::setHorizontalAlignment(TextHAlignment hAlignment)
{
    setAlignment(hAlignment, _vAlignment);
}

void Label::setVerticalAlignment(TextVAlignment vAlignment)
{
    setAlignment(_hAlignment, vAlignment);
}

void Label::setDimensions(float width, float height)
{
    if (_dimensions.width == width && _dimensions.height == height)
        return;
    _dimensions = Size(width, height);
    updateContent();
}

void Label::setMaxLineWidth(float maxLineWidth)
{
    if (_maxLineWidth == maxLineWidth)
        return;
    _maxLineWidth = maxLineWidth;
    updateContent();
}

void Label::setOverflow(Overflow overflow)
{
    if (_overflow == overflow)
        return;
    _overflow = overflow;
    updateContent();
}

float Label::getLineHeight() const
{
    return _font ? _font->getLineHeight() : 0;
}

void Label::updateContent()
{
    if (!_font)
        return;
    TextLayout::Options options;
    options.boxWidth = _dimensions.width;
    options.boxHeight = _dimensions.height;
    // A box width takes precedence over maxLineWidth; for example, dimensions 200 x 0 with a
    // maximum of 300 wrap at 200, and dimensions 0 x 0 wrap at 300.
    options.wrapWidth = _dimensions.width > 0 ? _dimensions.width : _maxLineWidth;
    options.hAlign = toLayout(_hAlignment);
    options.vAlign = toLayout(_vAlignment);
    // Only SHRINK and RESIZE_HEIGHT set an option; any other overflow sets neither.
    options.shrinkToFit = _overflow == Overflow::SHRINK;
    options.growToFit = _overflow == Overflow::RESIZE_HEIGHT;
    _layout.layout(_characters, *_font, options);
    // The content size follows the laid-out text, so the centred anchor stays on it.
    Node::setContentSize(Size(_layout.getWidth(), _layout.getHeight()));
    updateQuads();
}

void Label::updateQuads()
{
    noteChange();
    // Pages are emptied but not removed, so their vectors and commands are reused.
    for (Page& page : _pages) {
        page.vertices.clear();
        page.indices.clear();
    }
    if (!_atlas)
        return;
    // Recorded so draw can tell that the atlas has been emptied since these quads were built.
    _atlasGeneration = _atlas->getGeneration();
    const Color3B& tint = getDisplayedColor();
    // Text colour is multiplied by the displayed tint, and alpha by the displayed opacity; for
    // example, r 200 with tint 128 gives 200 * 128 / 255 = 100.
    const Color4B color(static_cast<uint8_t>(_textColor.r * tint.r / 255),
                        static_cast<uint8_t>(_textColor.g * tint.g / 255),
                        static_cast<uint8_t>(_textColor.b * tint.b / 255),
                        static_cast<uint8_t>(_textColor.a * getDisplayedOpacity() / 255));
    const float scale = _layout.getScale();
    const float pageSize = static_cast<float>(FontAtlas::PAGE_SIZE);
    for (const TextLayout::Placed& glyph : _layout.getGlyphs()) {
        const FontAtlas::Letter& letter = _atlas->getLetter(glyph.character);
        if (letter.page < 0)
            continue;
        // Pages grow on demand up to the highest page index used.
        if (static_cast<std::size_t>(letter.page) >= _pages.size())
            _pages.resize(letter.page + 1);
        Page& page = _pages[letter.page];
        // Indices are unsigned short, so a page stops at 65535 vertices, which keeps base + 3
        // representable; any further glyphs for that page are dropped.
        if (page.vertices.size() + 4 > 65535)
            continue; // one page holds at most 16383 glyph quads per label
        // y grows upward: the top is the baseline plus the glyph's top offset, and the bottom lies
        // below it by the scaled height.
        const float left = glyph.x + letter.left * scale;
        const float top = glyph.baseline + letter.top * scale;
        const float right = left + letter.area.size.width * scale;
        const float bottom = top - letter.area.size.height * scale;
        // Texture coordinates are the glyph's pixel rectangle divided by the page size.
        const float u0 = letter.area.getMinX() / pageSize;
        const float u1 = letter.area.getMaxX() / pageSize;
        const float v0 = letter.area.getMinY() / pageSize;
        const float v1 = letter.area.getMaxY() / pageSize;
        const auto base = static_cast<unsigned short>(page.vertices.size());
        page.vertices.push_back({Vec3(left, top, 0), color, {u0, v0}});
        page.vertices.push_back({Vec3(left, bottom, 0), color, {u0, v1}});
        page.vertices.push_back({Vec3(right, top, 0), color, {u1, v0}});
        page.vertices.push_back({Vec3(right, bottom, 0), color, {u1, v1}});
        // Two triangles per quad: top-left, bottom-left, top-right, then bottom-right, top-right,
        // bottom-left.
        for (unsigned short corner : {0, 1, 2, 3, 2, 1})
            page.indices.push_back(static_cast<unsigned short>(base + corner));
    }
}

void Label::updateColor()
{
    // Colour and opacity are baked into the vertices, so a change in the displayed colour rebuilds
    // them.
    updateQuads();
}

std::size_t Label::getQuadCount() const
{
    std::size_t quads = 0;
    for (const Page& page : _pages)
        quads += page.vertices.size() / 4;
    return quads;
}

const std::vector<V3F_C4B_T2F>& Label::getPageVertices(std::size_t page) const
{
    // An index out of range returns a shared empty vector rather than failing.
    static const std::vector<V3F_C4B_T2F> none;
    return page < _pages.size() ? _pages[page].vertices : none;
}

void Label::draw(Renderer* renderer, const Mat4& transform, uint32_t /*flags*/)
{
    // Fully transparent text, or text with no atlas, adds no commands.
    if (!_atlas || getDisplayedOpacity() == 0 || _textColor.a == 0)
        return;
    if (_atlas->getGeneration() != _atlasGeneration)
        updateQuads(); // the atlas was emptied (an earlier window's)
    for (std::size_t i = 0; i < _pages.size(); ++i) {
        Page& page = _pages[i];
        if (page.indices.empty())
            continue;
        // One command per page is created on first use and kept in the page, so it outlives this
        // call while the renderer holds its pointer.
        if (!page.command)
            page.command = std::make_unique<TrianglesCommand>();
        TrianglesCommand::Triangles triangles;
        triangles.verts = page.vertices.data();
        triangles.vertCount = static_cast<int>(page.vertices.size());
        triangles.indices = page.indices.data();
        triangles.indexCount = static_cast<int>(page.indices.size());
        page.command->init(getGlobalZOrder(), _atlas->getPage(static_cast<int>(i)), _blendFunc, triangles, transform);
        renderer->addCommand(page.command.get());
    }
}

} // namespace cocos2d
