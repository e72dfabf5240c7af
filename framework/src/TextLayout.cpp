/*
 * Turns text into positioned glyphs. layout splits the text at line feeds and wraps each paragraph
 * with wrapParagraph when a wrap width is set and shrinking is off. It then measures the lines,
 * picks a scale and a box, and places one glyph per visible character. Widths are sums of the
 * font's advances, with no kerning. decodeUtf8 turns the bytes into code points beforehand,
 * putting U+FFFD where bytes cannot be read; _glyphs, _lineWidths, _width, _height and _scale are
 * all replaced by each layout call.
 */
#include "cocos2d/TextLayout.h"

#include "cocos2d/FontFreeType.h"
#include "cocos2d/LineBreaks.h"

#include <algorithm>
#include <cmath>

namespace cocos2d {

namespace {

bool isSpace(char32_t c)
{
    // Space, tab and the ideographic space: these never push a line past its width and are never
    // drawn.
    return c == U' ' || c == U'\t' || c == 0x3000;
}

float advanceSum(const std::u32string& text, const FontFreeType& font)
{
    float sum = 0;
    for (char32_t c : text)
        sum += font.advanceOf(c);
    return sum;
}

} // namespace

std::u32string TextLayout::decodeUtf8(const std::string& text)
{
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t c = lead;
        if (lead >= 0xF0 && lead < 0xF8) {
            extra = 3;
            c = lead & 0x07;
        } else if (lead >= 0xE0) {
            extra = 2;
            c = lead & 0x0F;
        } else if (lead >= 0xC0) {
            extra = 1;
            c = lead & 0x1F;
        } else if (lead >= 0x80) {
            out.push_back(0xFFFD); // a stray continuation byte
            ++i;
            continue;
        }
        // A sequence cut off by the end of the text yields one U+FFFD and ends decoding.
        if (lead >= 0xF8 || i + extra >= text.size()) {
            out.push_back(0xFFFD);
            break;
        }
        bool valid = true;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            // A byte that continues nothing gives one U+FFFD for the lead. Decoding resumes at the
            // next byte, so the offending byte is read again as a lead.
            if ((next & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            // Six payload bits per continuation byte. Example: lead 0xC3 leaves 0x03, and
            // continuation 0xA9 then gives (0x03 << 6) | 0x29 = 0xE9.
            c = (c << 6) | (next & 0x3F);
        }
        if (!valid) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(c);
        i += extra + 1;
    }
    return out;
}

void TextLayout::wrapParagraph(const std::u32string& paragraph, const FontFreeType& font, float width,
                               std::vector<Line>& lines)
{
    // A paragraph that fits is kept whole, leading spaces included.
    const float natural = advanceSum(paragraph, font);
    if (natural <= width) {
        lines.push_back({paragraph, natural});
        return;
    }
    // LineBreaks::rank gives each position a rank, used as an index up to PHRASE; a break at i
    // ends the line just before character i.
    const std::vector<uint8_t> ranks = LineBreaks::rank(paragraph);
    const std::size_t n = paragraph.size();
    std::size_t start = 0;
    bool firstLine = true;
    while (start < n) {
        // A wrapped line starts with its first word; the paragraph's first
        // line keeps its indent and does not break inside it.
        std::size_t first = start;
        while (first < n && isSpace(paragraph[first]))
            ++first;
        // Later lines drop the spaces left after the previous break.
        if (!firstLine)
            start = first;
        firstLine = false;
        // Only trailing spaces remained, so no further line is made.
        if (start == n)
            break;
        // The last break of each rank seen on the line, once past its first
        // character.
        std::size_t best[LineBreaks::PHRASE + 1] = {};
        float lineWidth = 0;
        std::size_t i = start;
        for (; i < n; ++i) {
            const char32_t c = paragraph[i];
            // Breaks count only after the line's first visible character, so no line is left empty
            // and the indent is never a break.
            if (i > first)
                best[ranks[i]] = i;
            const float advance = font.advanceOf(c);
            // Spaces never overflow, so trailing spaces stay on the line and are trimmed below.
            // The first visible character always fits, so every pass advances at least one
            // character.
            if (!isSpace(c) && lineWidth + advance > width && i > first)
                break;
            lineWidth += advance;
        }
        std::size_t end = i;
        if (i < n) {
            // The best break the line has, the last of its rank; a line with
            // no place to break ends before the character that overflows.
            for (int rank = LineBreaks::PHRASE; rank > LineBreaks::NONE; --rank)
                if (best[rank] > first) {
                    end = best[rank];
                    break;
                }
        }
        std::size_t kept = end;
        // Trailing spaces do not count toward the line's width, but the next line still starts
        // after them.
        while (kept > start && isSpace(paragraph[kept - 1]))
            --kept;
        const std::u32string text = paragraph.substr(start, kept - start);
        lines.push_back({text, advanceSum(text, font)});
        start = end;
    }
}

void TextLayout::layout(const std::u32string& text, const FontFreeType& font, const Options& options)
{
    std::vector<Line> lines;
    // Shrinking to fit scales the unwrapped lines instead of wrapping them.
    const bool wrap = options.wrapWidth > 0 && !options.shrinkToFit;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(U'\n', start);
        // npos as the length takes the rest of the text, so a trailing line feed gives a last,
        // empty line.
        const std::u32string paragraph = text.substr(start, end == std::u32string::npos ? end : end - start);
        if (wrap) {
            std::vector<Line> wrapped;
            wrapParagraph(paragraph, font, options.wrapWidth, wrapped);
            lines.insert(lines.end(), wrapped.begin(), wrapped.end());
        } else {
            lines.push_back({paragraph, advanceSum(paragraph, font)});
        }
        if (end == std::u32string::npos)
            break;
        start = end + 1;
    }

    const float lineHeight = font.getLineHeight();
    float textWidth = 0;
    _lineWidths.clear();
    for (const Line& line : lines) {
        _lineWidths.push_back(line.width);
        textWidth = std::max(textWidth, line.width);
    }
    const float textHeight = lineHeight * static_cast<float>(lines.size());

    _scale = 1;
    if (options.shrinkToFit) {
        if (options.boxWidth > 0 && textWidth > options.boxWidth)
            _scale = options.boxWidth / textWidth;
        if (options.boxHeight > 0 && textHeight * _scale > options.boxHeight)
            _scale = options.boxHeight / textHeight;
    }
    _width = options.boxWidth > 0 ? options.boxWidth : textWidth * _scale;
    // A box side of zero or less takes the scaled text's size; growToFit lets the height follow
    // the text even when a box height is given.
    _height = options.boxHeight > 0 && !options.growToFit ? options.boxHeight : textHeight * _scale;

    // y grows upward from the bottom of the box, and top is where the first line's top sits.
    float top = _height;
    const float spare = _height - textHeight * _scale;
    if (options.vAlign == VAlign::CENTER)
        top -= spare / 2;
    else if (options.vAlign == VAlign::BOTTOM)
        top -= spare;

    // Unscaled text stays on whole pixels so glyphs are drawn crisp.
    auto snap = [this](float v) { return _scale == 1 ? std::round(v) : v; };
    _glyphs.clear();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        float x = 0;
        const float free = _width - line.width * _scale;
        if (options.hAlign == HAlign::CENTER)
            x = free / 2;
        else if (options.hAlign == HAlign::RIGHT)
            x = free;
        x = snap(x);
        // Each line sits lineHeight below the one before, with its baseline the ascender below the
        // line's top; both are scaled.
        const float baseline = snap(top - (static_cast<float>(i) * lineHeight + font.getAscender()) * _scale);
        float pen = 0;
        for (char32_t c : line.text) {
            // Zero-width characters and spaces make no glyph but still advance the pen.
            if (!FontFreeType::isZeroWidth(c) && !isSpace(c))
                _glyphs.push_back({c, x + pen * _scale, baseline});
            pen += font.advanceOf(c);
        }
    }
}

} // namespace cocos2d
