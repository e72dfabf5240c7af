// Text measured without a display: sizes come from FreeType's advances,
// the same numbers the drawing uses.
#include "support/DrawingTestSupport.h"

#include "cocos2d/FontAtlas.h"
#include "cocos2d/FontFreeType.h"
#include "cocos2d/Label.h"
#include "cocos2d/TextLayout.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

using namespace cocos2d;

namespace {

// Second font in the reference's list, used for characters the project font lacks; these tests
// need this system font installed.
const char* const DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// FreeType read directly: the advance sum of a line, taking each character
// from the first of the fonts that has it.
class FreeTypeReference {
public:
    // Opens each path as a face at the given size at 72 dpi, so one point is one pixel; the size
    // goes in as 26.6 fixed point, e.g. 24 becomes 1536. Paths that fail to open are skipped.
    FreeTypeReference(const std::vector<std::string>& paths, float size)
    {
        FT_Init_FreeType(&_library);
        for (const std::string& path : paths) {
            FT_Face face = nullptr;
            if (FT_New_Face(_library, path.c_str(), 0, &face) == 0) {
                FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(size * 64)), 72, 72);
                _faces.push_back(face);
            }
        }
    }
    // Faces are released before the library that created them.
    ~FreeTypeReference()
    {
        for (FT_Face face : _faces)
            FT_Done_Face(face);
        FT_Done_FreeType(_library);
    }
    // For each character, the first face that has a glyph index other than 0 and loads it adds
    // that glyph's advance, converted from 26.6 by dividing by 64; a character no face has adds
    // nothing.
    float advanceSum(const std::u32string& text) const
    {
        float sum = 0;
        for (char32_t c : text) {
            for (FT_Face face : _faces) {
                const FT_UInt index = FT_Get_Char_Index(face, c);
                if (index != 0 && FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) == 0) {
                    sum += face->glyph->advance.x / 64.0f;
                    break;
                }
            }
        }
        return sum;
    }
    // Line height of the first face, rounded up to whole pixels; at() throws if no face opened.
    float lineHeight() const { return std::ceil(_faces.at(0)->size->metrics.height / 64.0f); }

private:
    FT_Library _library = nullptr;
    std::vector<FT_Face> _faces;
};

class LabelTest : public ::testing::Test {
protected:
    std::string font = drawtest::regularFontPath();
};

} // namespace

TEST_F(LabelTest, WidthIsTheFreeTypeAdvanceSumOfTheSameText)
{
    // Reference fonts in the order the label is expected to fall back through: the project font
    // first, then DejaVu.
    const FreeTypeReference reference({font, DEJAVU}, 24);
    for (const char* text : {"-00000.00dBm", "-00.00mdBm", "XXXXXXXXXXXXXXX", "XXXXMHZ - XXXXMHZ", "T:20 Hz",
                             "A:20 dbM", "0.00s", " -XXX dBm", "Δ∞°μµ", "日本語のテキスト", "\u2B06"}) {
        Label* label = Label::createWithTTF(text, font, 24);
        ASSERT_NE(label, nullptr);
        // Width must equal the raw advance sum exactly, so the label may add no kerning or
        // padding; height is one line of the first font.
        EXPECT_FLOAT_EQ(label->getContentSize().width, reference.advanceSum(TextLayout::decodeUtf8(text))) << text;
        EXPECT_FLOAT_EQ(label->getContentSize().height, reference.lineHeight()) << text;
    }
}

TEST_F(LabelTest, ContentSizeFollowsSetStringAtOnce)
{
    Label* label = Label::createWithTTF("0", font, 20);
    ASSERT_NE(label, nullptr);
    const float one = label->getContentSize().width;
    label->setString("00000");
    // Relies on every '0' having the same advance, so the width grows linearly with the count.
    EXPECT_FLOAT_EQ(label->getContentSize().width, 5 * one);
    label->setString("00\n0");
    // With a newline the width is the widest line, here two zeros, and the height is two line
    // heights.
    EXPECT_FLOAT_EQ(label->getContentSize().width, 2 * one);
    EXPECT_FLOAT_EQ(label->getContentSize().height, 2 * label->getLineHeight());
    EXPECT_EQ(label->getStringNumLines(), 2);
    label->setString("");
    // An empty string measures zero wide.
    EXPECT_FLOAT_EQ(label->getContentSize().width, 0);
}

TEST_F(LabelTest, EverySymbolAndJapaneseHasARealGlyph)
{
    FontFreeType* regular = FontFreeType::getFont(font, 24);
    ASSERT_NE(regular, nullptr);
    // Δ appears twice, so a character already loaded is checked again; a non-empty coverage means
    // the glyph has a real bitmap.
    for (char32_t c : TextLayout::decodeUtf8("ΔΔ∞°μµ日本語の文字列を表示します。−±×÷⬆")) {
        EXPECT_TRUE(regular->hasGlyph(c)) << std::hex << static_cast<unsigned>(c);
        EXPECT_GT(regular->loadGlyph(c, true).coverage.size(), 0u) << std::hex << static_cast<unsigned>(c);
    }
    // A character neither font has is the one case that falls to the box.
    EXPECT_FALSE(regular->hasGlyph(0xE000));
}

TEST_F(LabelTest, VariationSelectorTakesNoRoom)
{
    Label* plain = Label::createWithTTF("\u2B06", font, 24);
    // U+FE0E after the arrow must add neither width nor a quad.
    Label* selected = Label::createWithTTF("\u2B06\uFE0E", font, 24);
    ASSERT_TRUE(plain && selected);
    EXPECT_GT(plain->getContentSize().width, 0);
    EXPECT_FLOAT_EQ(selected->getContentSize().width, plain->getContentSize().width);
    EXPECT_EQ(selected->getQuadCount(), plain->getQuadCount());
}

TEST_F(LabelTest, ResizeHeightWrapsAtTheWidthAndGrows)
{
    const std::string text = "The quick brown fox jumps over the lazy dog near the riverbank at dawn";
    Label* label = Label::createWithTTF(text, font, 20, Size(150, 0));
    ASSERT_NE(label, nullptr);
    // RESIZE_HEIGHT keeps the width at 150 and makes the height follow the number of wrapped
    // lines.
    label->setOverflow(Label::Overflow::RESIZE_HEIGHT);
    const int lines = label->getStringNumLines();
    EXPECT_GT(lines, 3);
    EXPECT_FLOAT_EQ(label->getContentSize().width, 150);
    EXPECT_FLOAT_EQ(label->getContentSize().height, lines * label->getLineHeight());
    for (float width : label->getTextLayout().getLineWidths())
        EXPECT_LE(width, 150);

    // A fixed height given with RESIZE_HEIGHT is still replaced by the text's.
    label->setDimensions(150, 10);
    EXPECT_FLOAT_EQ(label->getContentSize().height, lines * label->getLineHeight());

    // Japanese breaks between characters.
    label->setString("日本語の文章はスペースがなくても折り返されます");
    EXPECT_GT(label->getStringNumLines(), 1);
    for (float width : label->getTextLayout().getLineWidths())
        EXPECT_LE(width, 150);
}

TEST_F(LabelTest, ShrinkScalesTheLineIntoTheWidth)
{
    const std::string ssid = "A-full-32-byte-SSID-name-here-00";
    Label* natural = Label::createWithTTF(ssid, font, 24);
    Label* label = Label::createWithTTF(ssid, font, 24);
    ASSERT_TRUE(natural && label);
    label->setOverflow(Label::Overflow::SHRINK);
    label->setDimensions(120, 0);
    // The expected scale is the box width over the natural width; e.g. a natural width of 360
    // gives 1/3 and a rendering size of 8.
    const float scale = 120 / natural->getContentSize().width;
    EXPECT_EQ(label->getStringNumLines(), 1);
    EXPECT_FLOAT_EQ(label->getContentSize().width, 120);
    EXPECT_NEAR(label->getContentSize().height, natural->getContentSize().height * scale, 1e-3);
    EXPECT_NEAR(label->getRenderingFontSize(), 24 * scale, 1e-3);
    // Every vertex x must lie inside the 120-wide box, with one unit of slack on each side.
    for (std::size_t page = 0; page < label->getPageCount(); ++page)
        for (const V3F_C4B_T2F& v : label->getPageVertices(page)) {
            EXPECT_GE(v.vertices.x, -1);
            EXPECT_LE(v.vertices.x, 121);
        }

    // Shrinking reuses the font's one atlas: setting texts every frame adds
    // no pages.
    FontAtlas* atlas = FontAtlas::forFont(FontFreeType::getFont(font, 24));
    const std::size_t pages = atlas->getPageCount();
    for (int frame = 0; frame < 50; ++frame)
        label->setString(ssid + std::to_string(frame));
    EXPECT_EQ(atlas->getPageCount(), pages);

    // A text that fits is not scaled.
    label->setString("ok");
    // "ok" fits in 120, so the rendering size returns to the 24 asked for.
    EXPECT_FLOAT_EQ(label->getRenderingFontSize(), 24);
}

TEST_F(LabelTest, HorizontalAlignmentPlacesLinesInTheBox)
{
    // Box width 300, right aligned. Glyph 0 is the first of line one and glyph 2 the first of line
    // two, because "ab" makes two glyphs and the newline makes none.
    Label* label = Label::createWithTTF("ab\nabcdef", font, 20, Size(300, 0), TextHAlignment::RIGHT);
    ASSERT_NE(label, nullptr);
    const std::vector<float>& widths = label->getTextLayout().getLineWidths();
    ASSERT_EQ(widths.size(), 2u);
    // The first glyph of each line starts at box width minus its line width.
    const auto& glyphs = label->getTextLayout().getGlyphs();
    EXPECT_NEAR(glyphs[0].x, 300 - widths[0], 0.5);
    EXPECT_NEAR(glyphs[2].x, 300 - widths[1], 0.5);
    label->setHorizontalAlignment(TextHAlignment::CENTER);
    // Centred, the first line starts at half the free space, (300 - w) / 2.
    EXPECT_NEAR(label->getTextLayout().getGlyphs()[0].x, (300 - widths[0]) / 2, 0.5);
}

TEST_F(LabelTest, TextColourCombinesWithNodeColourAndOpacity)
{
    Label* label = Label::createWithTTF("A", font, 20);
    ASSERT_NE(label, nullptr);
    label->setTextColor(Color4B(200, 100, 50, 128));
    label->setColor(Color3B(128, 255, 255));
    label->setOpacity(128);
    ASSERT_FALSE(label->getPageVertices(0).empty());
    // Each channel is text colour times node colour over 255, and alpha is text alpha times
    // opacity over 255: red 200*128/255 = 100, green 100*255/255 = 100, blue 50, alpha 128*128/255
    // = 64.
    const Color4B c = label->getPageVertices(0)[0].colors;
    EXPECT_EQ(c.r, 200 * 128 / 255);
    EXPECT_EQ(c.g, 100);
    EXPECT_EQ(c.b, 50);
    EXPECT_EQ(c.a, 128 * 128 / 255);
}

TEST_F(LabelTest, SystemFontFallsBackToTheDefaultFont)
{
    const FreeTypeReference dejavu({DEJAVU}, 16);
    // An empty font name falls back to DejaVu, so the width equals DejaVu's advance sum at size
    // 16.
    Label* label = Label::createWithSystemFont("Log line 42", "", 16);
    ASSERT_NE(label, nullptr);
    EXPECT_FLOAT_EQ(label->getContentSize().width, dejavu.advanceSum(U"Log line 42"));
    // An unknown system font name still falls back and gives a label, while a missing TTF path
    // gives null.
    EXPECT_NE(Label::createWithSystemFont("x", "no such font", 16), nullptr);
    EXPECT_EQ(Label::createWithTTF("x", "fonts/missing.ttf", 16), nullptr);
}

// A font file's bytes, once kept, are what every size of it opens: no label
// reads the file again. They are kept only whole: a font cut short, which
// FreeType opens without the tables past the cut, is refused, saying why.
TEST_F(LabelTest, AKeptFontFileIsWholeAndEverySizeOpensIt)
{
    std::ifstream in(font, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string cut = drawtest::scratchPath("cut.ttf");
    const std::string kept = drawtest::scratchPath("kept.ttf");
    std::string why;
    // Only the first third of the file's bytes is offered; it must be refused, and why must say it
    // was cut short.
    EXPECT_FALSE(FontFreeType::keepFontFile(cut, bytes.substr(0, bytes.size() / 3), U"Ag", &why));
    EXPECT_NE(why.find("cut short"), std::string::npos) << why;
    EXPECT_EQ(FontFreeType::getFont(cut, 16), nullptr) << "nothing is kept of it, and there is no such file";

    ASSERT_TRUE(FontFreeType::keepFontFile(kept, bytes, U"Ag", &why)) << why;
    for (float size : {12.0f, 16.0f}) {
        const FontFreeType* fromMemory = FontFreeType::getFont(kept, size);
        const FontFreeType* fromFile = FontFreeType::getFont(font, size);
        ASSERT_NE(fromMemory, nullptr) << size;
        ASSERT_NE(fromFile, nullptr) << size;
        EXPECT_FALSE(fromMemory->loadGlyph(U'g', true).coverage.empty()) << size;
        // At each size, the coverage of 'g' from the kept bytes must match the font opened from
        // disk byte for byte.
        EXPECT_EQ(fromMemory->loadGlyph(U'g', true).coverage, fromFile->loadGlyph(U'g', true).coverage) << size;
    }
}

// Valid two-, three- and four-byte sequences decode. A stray continuation byte, a sequence cut off
// at the end, and a lead byte followed by a byte that is not a continuation each become one
// U+FFFD, and the byte that follows is kept.
TEST(TextLayoutTest, Utf8DecodingReplacesBrokenSequences)
{
    EXPECT_EQ(TextLayout::decodeUtf8("a\xC3\xA9\xE2\x88\x9E"), U"a\u00E9\u221E");
    EXPECT_EQ(TextLayout::decodeUtf8("\xF0\x9F\x98\x80"), U"\U0001F600");
    EXPECT_EQ(TextLayout::decodeUtf8("a\x80" "b"), U"a\uFFFDb");
    EXPECT_EQ(TextLayout::decodeUtf8("a\xE2\x88"), U"a\uFFFD");
    EXPECT_EQ(TextLayout::decodeUtf8("\xC3(x"), U"\uFFFD(x");
}

TEST_F(LabelTest, GlyphsBeyondOnePageGoToFurtherPages)
{
    // 60 distinct large glyphs do not fit one atlas page.
    std::string text;
    // Encodes each code point from U+3042 as three UTF-8 bytes, which holds because all 60 lie
    // between U+0800 and U+FFFF: a 1110xxxx lead byte with the top four bits, then two 10xxxxxx
    // bytes.
    for (char32_t c = 0x3042; c < 0x3042 + 60; ++c) {
        text += static_cast<char>(0xE0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
    Label* label = Label::createWithTTF(text, font, 96);
    ASSERT_NE(label, nullptr);
    EXPECT_GT(label->getPageCount(), 1u);
    // One quad per glyph, spread over several pages; the font's atlas at size 96 has exactly as
    // many pages as this label uses.
    EXPECT_EQ(label->getQuadCount(), 60u);
    EXPECT_EQ(FontAtlas::forFont(FontFreeType::getFont(font, 96))->getPageCount(), label->getPageCount());
}
