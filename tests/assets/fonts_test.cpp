// The two application fonts: TrueType outlines that FreeType opens and the
// PDF writer embeds, with a glyph for every character the program shows;
// and the report logo, which the PDF writer must load.
#include "support/AssetTestSupport.h"

#include <gtest/gtest.h>
#include <hpdf.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TAGS_H
#include FT_TRUETYPE_TABLES_H

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

using namespace assettest;

namespace {

// Index 0 is the regular face and index 1 the bold face; the test names and the two PDF baselines
// depend on this order.
const char* const kFaces[] = {"fonts/mplus-TESTFLIGHT-063/mplus-1c-regular.ttf",
                              "fonts/mplus-TESTFLIGHT-063/mplus-1c-bold.ttf"};
// Labels fall back to this face for the sort arrow, which the application
// fonts lack; the sort arrow is used in measuring samples only.
const char* const kFallbackFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// Characters listed here are checked against the fallback face instead of the application faces.
const char32_t kFallbackOnly[] = {0x2B06};
// Variation selectors pick a presentation and draw nothing.
const char32_t kInvisible[] = {0xFE0E, 0xFE0F};
// Unit symbols the value formatters write (delta, infinity, degree, both mus).
const std::u32string kUnitSymbols = U"\u0394\u221E\u00B0\u03BC\u00B5";

std::string fontPath(const char* face) { return resourceRoot() + "/" + face; }

// Owns one FreeType library and one face: loaded() is true only when both the library initialised
// and the file opened as a face, and the destructor frees each only if it was created.
class FreeTypeFace {
public:
    explicit FreeTypeFace(const std::string& path)
    {
        if (FT_Init_FreeType(&library_) == 0)
            loaded_ = FT_New_Face(library_, path.c_str(), 0, &face_) == 0;
    }
    ~FreeTypeFace()
    {
        if (loaded_)
            FT_Done_Face(face_);
        if (library_)
            FT_Done_FreeType(library_);
    }
    bool loaded() const { return loaded_; }
    FT_Face face() const { return face_; }
    // FreeType returns glyph index 0 for a code point the face does not map, so any non-zero index
    // counts as a glyph.
    bool hasGlyph(char32_t cp) const { return FT_Get_Char_Index(face_, cp) != 0; }

private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
    bool loaded_ = false;
};

// Every character the program can show: the texts of both localization
// files, the non-ASCII characters of the program's literals and the unit
// symbols.
std::set<char32_t> shownCharacters()
{
    // Starts from the unit symbols, which the formatters write but neither localization file need
    // contain.
    std::set<char32_t> chars(kUnitSymbols.begin(), kUnitSymbols.end());
    std::vector<char32_t> cps;
    for (const char* lang : {"en", "jp"}) {
        std::string json;
        EXPECT_TRUE(readFile(sourceRoot() + "/Resources/localization/" + lang + ".json", json));
        EXPECT_TRUE(decodeUtf8(json, cps)) << lang;
        chars.insert(cps.begin(), cps.end());
    }
    // Literals that do not decode as UTF-8 are skipped here, while an undecodable localization
    // file fails the test.
    for (const Literal& literal : codeLiterals({"Classes", "platform"})) {
        if (decodeUtf8(literal.text, cps))
            chars.insert(cps.begin(), cps.end());
    }
    // Control characters lay out as line breaks or spacing, so the fonts need no glyph for them.
    for (char32_t c : {U'\n', U'\r', U'\t'})
        chars.erase(c);
    for (char32_t c : kInvisible)
        chars.erase(c);
    return chars;
}

class ApplicationFont : public ::testing::TestWithParam<const char*> {};

TEST_P(ApplicationFont, IsTrueTypeWithAGlyphForEveryShownCharacter)
{
    const FreeTypeFace font(fontPath(GetParam()));
    ASSERT_TRUE(font.loaded()) << GetParam();
    FT_ULong length = 0;
    // A null buffer makes FT_Load_Sfnt_Table report only the length of the 'glyf' table; a
    // non-zero status means the face has no such table, so its outlines are not TrueType.
    EXPECT_EQ(FT_Load_Sfnt_Table(font.face(), TTAG_glyf, 0, nullptr, &length), 0) << "no TrueType outlines";
    EXPECT_GT(length, 0u);
    EXPECT_STRNE(font.face()->style_name, "");

    const FreeTypeFace fallback(kFallbackFace);
    ASSERT_TRUE(fallback.loaded());
    const std::set<char32_t> fallbackOnly(std::begin(kFallbackOnly), std::end(kFallbackOnly));
    // Each shown character is checked against exactly one face: the fallback for the listed
    // exceptions, the face under test for all others.
    for (char32_t cp : shownCharacters()) {
        if (fallbackOnly.count(cp)) {
            EXPECT_TRUE(fallback.hasGlyph(cp)) << "U+" << std::hex << static_cast<unsigned>(cp);
        } else {
            EXPECT_TRUE(font.hasGlyph(cp)) << "U+" << std::hex << static_cast<unsigned>(cp) << " missing";
        }
    }
}

// Names the two instances "regular" and "bold" from the parameter index, which matches the order
// of kFaces.
INSTANTIATE_TEST_SUITE_P(RegularAndBold, ApplicationFont, ::testing::ValuesIn(kFaces),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.index == 0 ? "regular" : "bold");
                         });

// libharu error handler: the user data is the vector handed to HPDF_New, and each error is
// recorded as text so the test can report it after saving instead of stopping inside the library.
void recordError(HPDF_STATUS error, HPDF_STATUS detail, void* data)
{
    auto* errors = static_cast<std::vector<std::string>*>(data);
    std::ostringstream text;
    text << "libharu error 0x" << std::hex << error << " detail " << std::dec << detail;
    errors->push_back(text.str());
}

// A greyscale raster of a PDF page from pdftoppm (binary PGM).
struct Raster {
    int width = 0, height = 0;
    std::string pixels;
    // Counts pixels darker than mid-grey (value below 128) in the half-open rectangle [x0, x1) by
    // [y0, y1), stopping at the raster's right and bottom edges.
    size_t ink(int x0, int y0, int x1, int y1) const
    {
        size_t dark = 0;
        for (int y = y0; y < y1 && y < height; ++y)
            for (int x = x0; x < x1 && x < width; ++x)
                dark += static_cast<unsigned char>(pixels[static_cast<size_t>(y) * width + x]) < 128;
        return dark;
    }
};

// At 72 dpi one PDF point becomes one pixel, so a Letter page of 612 by 792 points becomes a 612
// by 792 raster; -singlefile makes pdftoppm write exactly prefix.pgm.
bool rasterise(const std::string& pdf, const std::string& prefix, Raster& raster)
{
    const std::string command = "pdftoppm -r 72 -gray -singlefile '" + pdf + "' '" + prefix + "'";
    if (std::system(command.c_str()) != 0)
        return false;
    std::ifstream in(prefix + ".pgm", std::ios::binary);
    std::string magic;
    int maxValue = 0;
    in >> magic >> raster.width >> raster.height >> maxValue;
    // Consumes the single whitespace byte that separates the PGM header from the binary pixel
    // data.
    in.get();
    // Only binary greyscale with maximum 255 is accepted, so each pixel is one byte and the buffer
    // below holds width times height bytes.
    if (magic != "P5" || maxValue != 255 || raster.width <= 0 || raster.height <= 0)
        return false;
    raster.pixels.resize(static_cast<size_t>(raster.width) * raster.height);
    return static_cast<bool>(in.read(&raster.pixels[0], static_cast<std::streamsize>(raster.pixels.size())));
}

TEST(ReportFonts, BothFacesAndTheLogoEmbedInAPdfThatShowsThem)
{
    std::vector<std::string> errors;
    HPDF_Doc pdf = HPDF_New(recordError, &errors);
    ASSERT_NE(pdf, nullptr);
    HPDF_SetCompressionMode(pdf, HPDF_COMP_ALL);
    // UTF encodings are enabled and made current so the text string below, which mixes Latin,
    // Japanese and a delta sign, is passed as UTF-8.
    HPDF_UseUTFEncodings(pdf);
    HPDF_SetCurrentEncoder(pdf, "UTF-8");
    HPDF_Page page = HPDF_AddPage(pdf);
    HPDF_Page_SetSize(page, HPDF_PAGE_SIZE_LETTER, HPDF_PAGE_PORTRAIT);

    // Regular text in the upper half of the page, bold text in the lower half.
    const float baselines[] = {600, 200};
    for (int i = 0; i < 2; ++i) {
        // HPDF_TRUE embeds the font, so the saved file must carry the glyphs rather than refer to
        // an installed font.
        const char* name = HPDF_LoadTTFontFromFile(pdf, fontPath(kFaces[i]).c_str(), HPDF_TRUE);
        ASSERT_NE(name, nullptr) << kFaces[i];
        HPDF_Font font = HPDF_GetFont(pdf, name, "UTF-8");
        ASSERT_NE(font, nullptr);
        HPDF_Page_BeginText(page);
        HPDF_Page_SetFontAndSize(page, font, 28);
        HPDF_Page_TextOut(page, 72, baselines[i], "Site Evaluation サイト評価 -67.5 dBm Δ");
        HPDF_Page_EndText(page);
    }
    HPDF_Image logo = HPDF_LoadPngImageFromFile(pdf, (resourceRoot() + "/res/pdf/kestrova_logo.png").c_str());
    ASSERT_NE(logo, nullptr) << "the report logo does not load";
    const float logoWidth = HPDF_Image_GetWidth(logo), logoHeight = HPDF_Image_GetHeight(logo);
    EXPECT_GE(logoHeight, 20);
    EXPECT_LE(logoHeight, 60);
    // The image's lower-left corner sits at page y 720, so it covers page y 720 up to 720 plus its
    // height.
    HPDF_Page_DrawImage(page, logo, 72, 720, logoWidth, logoHeight);

    const std::string tmp = std::getenv("TREVALO_TEST_TMP") ? std::getenv("TREVALO_TEST_TMP") : "/tmp";
    const std::string file = tmp + "/fonts.pdf";
    EXPECT_EQ(HPDF_SaveToFile(pdf, file.c_str()), HPDF_OK);
    HPDF_Free(pdf);
    // The streamed message is evaluated only when the assertion fails, that is when the list is
    // non-empty, so front() always has an element.
    ASSERT_TRUE(errors.empty()) << errors.front();

    Raster raster;
    ASSERT_TRUE(rasterise(file, tmp + "/fonts", raster));
    ASSERT_EQ(raster.width, 612);
    ASSERT_EQ(raster.height, 792);
    // Page y grows upwards, raster rows downwards.
    EXPECT_GT(raster.ink(72, 792 - 630, 612, 792 - 590), 800u) << "regular text not drawn";
    EXPECT_GT(raster.ink(72, 792 - 230, 612, 792 - 190), 800u) << "bold text not drawn";
    // For a logo 40 points high this checks raster rows 32 to 72, from the page top down to the
    // image's lower edge.
    EXPECT_GT(raster.ink(72, 792 - 720 - static_cast<int>(logoHeight), 72 + static_cast<int>(logoWidth), 792 - 720), 100u)
        << "logo not drawn";
    // Rows 300 to 500 are page y 292 to 492, between the bold line near y 200 and the regular line
    // near y 600, where almost no ink is allowed.
    EXPECT_LT(raster.ink(0, 300, 612, 500), 10u) << "ink where nothing was drawn";
}

} // namespace
