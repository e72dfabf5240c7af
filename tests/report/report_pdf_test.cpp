// The written PDF, checked with the tools a reader of it would use: qpdf's
// structure check, pdfinfo, pdffonts, pdftotext and pdftoppm.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>

#include "cocos2d.h"

#include "DataFolders.h"
#include "Localization.h"
#include "PdfDocument.h"
#include "SiteEvaluationPdfWriter.h"
#include "SiteEvaluationText.h"
#include "Utf8Text.h"
#include "IdleApplication.h"
#include "ReportFixture.h"

using namespace reporttest;

namespace {

// Fixture shared by the PDF tests: each test writes into the data folder at a fixed file name,
// with default assets whose screenshot is freshly written, and then inspects the file with
// external tools or by rendering it.
class ReportPdfTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The search paths let the writer's default assets, fonts included, resolve from the
        // resource folders.
        cocos2d::FileUtils::getInstance()->setSearchPaths({"res/desktop/sd", "res", ""});
        folder = dataFolderPath();
        assets = SiteEvaluationPdfWriter::defaultAssets();
        // The assets name a screenshot file that must exist before any write, so SetUp stops the
        // test if it cannot be written.
        ASSERT_TRUE(writeScreenshot(assets.screenshot));
        // The folder ends in a separator, so the file name is appended directly.
        path = folder + "ACME_Office Net_2p4GHz_20210403_000509.pdf";
    }
    // Restores the folder's permissions even when a test fails while it is read-only, so later
    // tests can still write there.
    void TearDown() override { chmod(folder.c_str(), 0755); }

    // Runs `command` on the PDF and checks its exit status. The output is returned even when the
    // status is wrong, so the caller's checks still run.
    std::string tool(const std::string& command, int expectedStatus = 0)
    {
        const CommandResult result = runCommand(command + " " + shellQuoted(path));
        EXPECT_EQ(result.status, expectedStatus) << command << ":\n" << result.output;
        return result.output;
    }
    std::string pageText()
    {
        // The trailing "-" sends the text to standard output; -layout keeps a line's fields on one
        // line, so label and value can be found together.
        const CommandResult r = runCommand("pdftotext -layout -enc UTF-8 " + shellQuoted(path) + " -");
        EXPECT_EQ(r.status, 0) << r.output;
        return r.output;
    }

    // The page as pdftoppm draws it at `dpi`, top row first.
    struct PageImage {
        int width = 0;
        int height = 0;
        std::vector<unsigned char> rgb;
        // Rows are packed RGB triples. For example, at width 612, pixel (1, 2) starts at byte
        // (2*612 + 1)*3 = 3675.
        const unsigned char* at(int x, int y) const { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
        // Nothing drawn there (anti-aliased edges count as drawn).
        bool paper(int x, int y) const
        {
            const unsigned char* p = at(x, y);
            // Every channel must be above 230, so grey anti-aliasing at glyph edges counts as ink.
            return p[0] > 230 && p[1] > 230 && p[2] > 230;
        }
    };
    PageImage renderPage(int dpi)
    {
        PageImage image;
        const std::string prefix = folder + "page";
        // With -singlefile, pdftoppm writes exactly prefix + ".ppm", with no page-number suffix.
        const CommandResult r = runCommand("pdftoppm -r " + std::to_string(dpi) + " -singlefile " + shellQuoted(path) +
                                           " " + shellQuoted(prefix));
        EXPECT_EQ(r.status, 0) << r.output;
        std::ifstream ppm(prefix + ".ppm", std::ios::binary);
        std::string magic;
        int maximum = 0;
        ppm >> magic >> image.width >> image.height >> maximum;
        // Skips the single whitespace byte between the header's maximum value and the binary pixel
        // data.
        ppm.get();
        EXPECT_EQ(magic, "P6");
        image.rgb.resize(static_cast<std::size_t>(image.width) * image.height * 3);
        ppm.read(reinterpret_cast<char*>(image.rgb.data()), static_cast<std::streamsize>(image.rgb.size()));
        EXPECT_TRUE(ppm) << "a short image";
        return image;
    }

    std::string folder;
    std::string path;
    SiteEvaluationPdfWriter::Assets assets;
};

// Checks a complete sample report for structure, page count, Letter size, embedded fonts, every
// field's text and the colours drawn on the page.
TEST_F(ReportPdfTest, OneLetterPageWithEmbeddedFontsAndEveryValue)
{
    const SiteEvaluationReport report = sampleReport();
    std::string error;
    // On failure, `error` carries the writer's reason, which is printed with the failed assertion.
    ASSERT_TRUE(SiteEvaluationPdfWriter::write(report, path, assets, &error)) << error;

    tool("qpdf --check");
    const std::string info = tool("pdfinfo");
    EXPECT_THAT(info, ::testing::ContainsRegex("Pages: +1\n"));
    EXPECT_THAT(info, ::testing::ContainsRegex("Page size: +612 x 792 pts"));
    const std::string fonts = tool("pdffonts");
    std::istringstream lines(fonts);
    std::string line;
    int embedded = 0;
    // Counts the pdffonts rows that are CID TrueType and marked embedded; exactly two such fonts
    // are expected.
    while (std::getline(lines, line))
        if (line.find("CID TrueType") != std::string::npos && line.find(" yes ") != std::string::npos)
            ++embedded;
    EXPECT_EQ(embedded, 2) << fonts;

    const std::string page = pageText();
    for (const char* expected :
         {"Site Evaluation Report", "SSID: Office Net", "BSSID: 00:1a:2b:3c:4d:fe", "-60.0 dBm (Strong)",
          "6 (2.437 GHz)", "35.0 dBm", "2.4 GHz", "20.0 dBm", "A (92%)", "866.7 Mbps",
          "Account: ACME Corp", "Address: 1 Main Street, Springfield", "Created: 4/3/2021 12:05:09 AM"})
        EXPECT_NE(page.find(expected), std::string::npos) << expected << " in\n" << page;
    // The sample report is not demo data, so neither the absent-figure marker nor the footnote may
    // appear.
    EXPECT_EQ(page.find("-- *"), std::string::npos);
    EXPECT_EQ(page.find("demo data"), std::string::npos);

    // The grade letter is drawn in its colour.
    const PageImage image = renderPage(72);
    // At 72 dpi one pixel is one point, so the image matches the 612 x 792 point page.
    EXPECT_EQ(image.width, 612);
    EXPECT_EQ(image.height, 792);
    const std::vector<unsigned char>& pixels = image.rgb;
    int green = 0, blue = 0;
    for (std::size_t i = 0; i + 2 < pixels.size(); i += 3) {
        const int r = pixels[i], g = pixels[i + 1], b = pixels[i + 2];
        // A pixel counts as green when red and green are within 11 of 25 and 176 and blue is below
        // 12, which allows for rendering differences.
        if (std::abs(r - 25) < 12 && std::abs(g - 176) < 12 && b < 12)
            ++green;
        if (std::abs(r - 20) < 12 && std::abs(g - 40) < 12 && std::abs(b - 200) < 12)
            ++blue; // the screenshot
    }
    EXPECT_GT(green, 200);
    // At 72 dpi a 468 x 312 point screenshot covers 146016 pixels, well above the threshold.
    EXPECT_GT(blue, 100000); // 468 x 312 points of it
}

TEST_F(ReportPdfTest, DemoDataMarksAbsentFiguresAndAddsTheFootnote)
{
    SiteEvaluationReport report;
    report.demoData = true;
    report.ssid = "Demo";
    // Along with demoData, this report leaves most figures absent, including the channel, so the
    // page should show demo markers.
    report.channel = -1;
    ASSERT_TRUE(SiteEvaluationPdfWriter::write(report, path, assets));
    tool("qpdf --check");
    const std::string page = pageText();
    EXPECT_NE(page.find("-- *"), std::string::npos) << page;
    EXPECT_NE(page.find("--*"), std::string::npos) << page; // the grade letter
    EXPECT_NE(page.find("Measured with demo data"), std::string::npos) << page;

    // Without demo data: plain "--", no footnote.
    report.demoData = false;
    ASSERT_TRUE(SiteEvaluationPdfWriter::write(report, path, assets));
    const std::string plain = pageText();
    EXPECT_EQ(plain.find("-- *"), std::string::npos) << plain;
    EXPECT_EQ(plain.find("Measured with demo data"), std::string::npos) << plain;
    // Without demo data, absent figures still print as a bare "--".
    EXPECT_NE(plain.find("--"), std::string::npos) << plain;
}

TEST_F(ReportPdfTest, LongValuesWrapInsideThePage)
{
    SiteEvaluationReport report = sampleReport();
    report.ssid = std::string(32, 'W');
    report.accountName = "Wrapped";
    // The largest 32-bit value; the expected "4294967.3 Mbps" is this value divided by 1000 and
    // shown with one decimal.
    report.maxDataRate = 4294967295u;
    ASSERT_TRUE(SiteEvaluationPdfWriter::write(report, path, assets));
    tool("qpdf --check");
    const std::string page = pageText();
    // The 32-character SSID must come through whole in the extracted text.
    EXPECT_NE(page.find(std::string(32, 'W')), std::string::npos) << page;
    EXPECT_NE(page.find("4294967.3 Mbps"), std::string::npos) << page;
}

TEST_F(ReportPdfTest, FailuresLeaveNoFileAndNoTemporary)
{
    const SiteEvaluationReport report = sampleReport();
    // A snapshot of the folder's entries. Each failure below must leave it unchanged: no partial
    // PDF and no temporary file.
    const auto before = filesIn(folder);

    // An empty output path fails at once.
    EXPECT_FALSE(SiteEvaluationPdfWriter::write(report, "", assets));

    SiteEvaluationPdfWriter::Assets missing = assets;
    missing.screenshot = folder + "no-such.png";
    std::string error;
    EXPECT_FALSE(SiteEvaluationPdfWriter::write(report, path, missing, &error));
    EXPECT_FALSE(error.empty());
    missing = assets;
    missing.regularFont = folder + "no-such.ttf";
    EXPECT_FALSE(SiteEvaluationPdfWriter::write(report, path, missing));
    EXPECT_EQ(filesIn(folder), before);

    // A PNG that is not one.
    std::ofstream(folder + "broken.png") << "not a png";
    missing = assets;
    missing.screenshot = folder + "broken.png";
    EXPECT_FALSE(SiteEvaluationPdfWriter::write(report, path, missing));
    std::remove((folder + "broken.png").c_str());
    EXPECT_EQ(filesIn(folder), before);

    // Root ignores permission bits, so the read-only folder case only runs for other users.
    if (geteuid() != 0) {
        chmod(folder.c_str(), 0555);
        EXPECT_FALSE(SiteEvaluationPdfWriter::write(report, path, assets));
        chmod(folder.c_str(), 0755);
        EXPECT_EQ(filesIn(folder), before);
    }
    // A folder that cannot be written (a path under a file) or is not there
    // fails the same.
    EXPECT_FALSE(SiteEvaluationPdfWriter::write(report, assets.screenshot + "/report.pdf", assets));
    EXPECT_FALSE(SiteEvaluationPdfWriter::write(report, folder + "gone/report.pdf", assets));
    EXPECT_EQ(filesIn(folder), before);
}

// A disk that fills up while the report is written: the file-size limit
// makes the write fail part way, as a full disk does (for root too).
TEST_F(ReportPdfTest, AFullDiskLeavesTheEarlierReportAndNoTemporary)
{
    ASSERT_TRUE(SiteEvaluationPdfWriter::write(sampleReport(), path, assets));
    std::ifstream first(path, std::ios::binary);
    const std::string original((std::istreambuf_iterator<char>(first)), {});
    const auto before = filesIn(folder);

    rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process once the size limit is exceeded. Ignoring it turns the
    // overflow into a failed write that the writer must report.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // A 16 KiB limit, which the assertion below checks is smaller than a full report, so the write
    // stops part way.
    small.rlim_cur = 16 * 1024;
    ASSERT_GT(original.size(), small.rlim_cur); // the limit is met part way
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    SiteEvaluationReport other = sampleReport();
    other.accountName = "Someone Else";
    const bool written = SiteEvaluationPdfWriter::write(other, path, assets);
    // Limit and handler are restored straight after the write, before any assertion can end the
    // test with them still in place.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(filesIn(folder), before);
    std::ifstream again(path, std::ios::binary);
    // The earlier report must be byte for byte as before, so a failed write never touches the
    // existing file.
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), original);
}

TEST_F(ReportPdfTest, AFailedWriteLeavesTheEarlierReportAsItWas)
{
    ASSERT_TRUE(SiteEvaluationPdfWriter::write(sampleReport(), path, assets));
    std::ifstream first(path, std::ios::binary);
    const std::string original((std::istreambuf_iterator<char>(first)), {});
    SiteEvaluationPdfWriter::Assets missing = assets;
    // An empty screenshot path makes the write fail after a good report already exists at `path`.
    missing.screenshot.clear();
    EXPECT_FALSE(SiteEvaluationPdfWriter::write(sampleReport(), path, missing));
    std::ifstream again(path, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), original);
}

TEST_F(ReportPdfTest, JapaneseTextsComeOutExactly)
{
    // Only LC_ALL is left to name the language.
    unsetenv("LC_MESSAGES");
    unsetenv("LANG");
    setenv("LC_ALL", "ja_JP.UTF-8", 1);
    IdleApplication app;
    const std::string title = localizedString("SITE_EVALUATION_TITLE");
    // The texts are loaded once per process; if English came first, the Japanese checks cannot
    // hold.
    if (title == "Site Evaluation Report")
        GTEST_SKIP() << "this process loaded the English texts first; run the test alone";

    SiteEvaluationReport report = sampleReport();
    report.accountName = "株式会社サンプル";
    report.address = "東京都渋谷区1-2-3";
    report.ssid = "会議室ネット";
    ASSERT_TRUE(SiteEvaluationPdfWriter::write(report, path, assets));
    tool("qpdf --check");
    const std::string page = pageText();
    for (const std::string& expected : {title, report.accountName, report.address, report.ssid})
        EXPECT_NE(page.find(expected), std::string::npos) << expected << " in\n" << page;
    EXPECT_EQ(page.find("\xEF\xBF\xBD"), std::string::npos) << page;
}

// The big grade letter hangs below the title's underline with paper
// between them, whatever the grade and in either language: at the logo's
// old height the top of an "A" ran into the line.
class ReportPdfHeaderTest : public ReportPdfTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ReportPdfHeaderTest, TheGradeLetterStaysClearOfTheTitlesUnderline)
{
    unsetenv("LC_MESSAGES");
    unsetenv("LANG");
    const std::string locale = GetParam();
    setenv("LC_ALL", locale.c_str(), 1);
    IdleApplication app;
    const bool english = localizedString("SITE_EVALUATION_TITLE") == "Site Evaluation Report";
    if (english != (locale.compare(0, 2, "en") == 0))
        GTEST_SKIP() << "this process loaded the other language's texts first; run the test alone";

    // Rendering at 288 dpi gives 4 pixels per point, so a 612-point page is 2448 pixels wide.
    constexpr int kPixelsPerPoint = 4;
    struct Case {
        const char* name;
        uint8_t gradeReady;
        float score;
    };
    // A 92 score prints as "A" in the sample report; 75 is named as a C; gradeReady 0 leaves the
    // page with no grade letter.
    const Case cases[] = {{"A", 1, 92.0f}, {"C, round at its top", 1, 75.0f}, {"no grade", 0, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SiteEvaluationReport report = sampleReport();
        report.gradeReady = c.gradeReady;
        report.utilizationScore = c.score;
        ASSERT_TRUE(SiteEvaluationPdfWriter::write(report, path, assets));
        const PageImage image = renderPage(72 * kPixelsPerPoint);
        ASSERT_EQ(image.width, 612 * kPixelsPerPoint);
        // The underline: the first rows below the frame's top edge that are
        // ink across the middle 100 points of the page (the title's letters
        // leave paper between them).
        const int middle = image.width / 2;
        // Counts the ink pixels in row y within halfWidth of the page's centre, both ends
        // included.
        auto inkAcross = [&](int y, int halfWidth) {
            int ink = 0;
            for (int x = middle - halfWidth; x <= middle + halfWidth; ++x)
                ink += !image.paper(x, y);
            return ink;
        };
        // 401 pixels: 200 on each side of the centre plus the centre itself, or 100 points. A row
        // is underline only if every one of them is ink.
        const int across = 100 * kPixelsPerPoint + 1;
        int underlineBottom = -1;
        // Scans from 40 points down to a quarter of the page, keeps the last row of the first
        // full-ink run and stops at the first row after it that is not full.
        for (int y = 40 * kPixelsPerPoint; y < image.height / 4; ++y) {
            if (inkAcross(y, across / 2) == across)
                underlineBottom = y;
            else if (underlineBottom >= 0)
                break;
        }
        ASSERT_GE(underlineBottom, 0) << "no underline found";
        // Below it, the first row with ink where the centred letter is.
        int letterTop = -1;
        // The letter is searched for within 40 points either side of the centre, down to half the
        // page height.
        for (int y = underlineBottom + 1; y < image.height / 2 && letterTop < 0; ++y)
            if (inkAcross(y, 40 * kPixelsPerPoint) > 0)
                letterTop = y;
        ASSERT_GE(letterTop, 0) << "no grade letter found";
        // Counts the paper rows strictly between the two. For example, underlineBottom 400 and
        // letterTop 420 leave 19 rows, or 4.75 points, which passes.
        const float gap = static_cast<float>(letterTop - underlineBottom - 1) / kPixelsPerPoint;
        EXPECT_GE(gap, 4.0f) << "points of paper between the underline and the grade letter";
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, ReportPdfHeaderTest, ::testing::Values("en_US.UTF-8", "ja_JP.UTF-8"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // Parameter names become "en" and "ja".
                             return std::string(info.param).substr(0, 2);
                         });

// Pieces measured with the page's own font never exceed their width and
// never split a character.
TEST(ReportWrapWithFontTest, PiecesFitAndKeepWholeCharacters)
{
    // This test has no fixture, so it sets the search paths itself so that the default regular
    // font resolves.
    cocos2d::FileUtils::getInstance()->setSearchPaths({"res/desktop/sd", "res", ""});
    PdfDocument doc;
    ASSERT_TRUE(doc.setUp());
    HPDF_Font font = doc.loadTrueTypeFont(SiteEvaluationPdfWriter::defaultAssets().regularFont);
    HPDF_Page page = doc.addLetterPage();
    ASSERT_TRUE(doc.ok()) << doc.errorText();
    ASSERT_EQ(HPDF_Page_SetFontAndSize(page, font, 12), HPDF_OK);
    // Widths are measured with the font and size just set on the page, 12 points here.
    const TextMeasure measure = [&](const std::string& text) { return doc.textWidth(page, text); };

    const std::string latin =
        "The quick brown fox jumps over the lazy dog while the access point keeps sending its beacons "
        "on channel six at a steady rate of ten per second.";
    std::string japanese;
    // Twelve copies of a 12-character phrase give 144 characters with no blanks to break at.
    for (int i = 0; i < 12; ++i)
        japanese += "会議室の無線ネットワーク";
    for (const std::string& text : {latin, japanese}) {
        for (float width : {229.0f, 468.0f}) {
            const auto pieces = wrapText(text, width, measure);
            ASSERT_GT(pieces.size(), 1u) << width;
            // Latin breaks at its blanks (which go), Japanese anywhere.
            const std::string separator = text == latin ? " " : "";
            std::string joined;
            for (const std::string& piece : pieces) {
                EXPECT_LE(measure(piece), width) << piece;
                EXPECT_EQ(printableText(piece), piece); // valid UTF-8 throughout
                joined += (joined.empty() ? "" : separator) + piece;
            }
            EXPECT_EQ(joined, text);
            // The first line must reach within 40 points of the width, which shows that lines are
            // filled before breaking.
            EXPECT_GT(measure(pieces.front()), width - 40) << "a line filled to its width";
        }
        // Three points fit no character: one a piece.
        const auto tiny = wrapText(text, 3.0f, measure);
        // At 3 points no character fits, so each character becomes its own piece and the piece
        // count equals the UTF-8 character count.
        EXPECT_EQ(static_cast<int>(tiny.size()), utf8Length(text));
    }
    // Shows that no document error built up during all the measuring.
    EXPECT_TRUE(doc.ok()) << doc.errorText();
}

} // namespace
