/*
 * Lays out the report page with libharu through PdfDocument. PageWriter draws from top to bottom:
 * each section takes the y where the previous one ended and returns its own lower edge, so the
 * order of calls in draw() sets the vertical layout. Every libharu status passes through check(),
 * which records the first failure in the document. After that, text() and the && chains issue no
 * further drawing. write() owns the document for a single call and saves only a page that was
 * drawn without error.
 */
#include "SiteEvaluationPdfWriter.h"

#include <algorithm>
#include <cmath>

#include "cocos2d/FileUtils.h"

#include "AppConstants.h"
#include "DataFolders.h"
#include "Localization.h"
#include "PdfDocument.h"
#include "SiteEvaluationPaths.h"
#include "SiteEvaluationText.h"

namespace {

constexpr float kW = SiteEvaluationPdfWriter::kPageWidth;
constexpr float kH = SiteEvaluationPdfWriter::kPageHeight;
constexpr float kMargin = 72.0f;
// 612 - 2 × 72 = 468 points.
constexpr float kTextWidth = kW - 2 * kMargin; // 468

// Draws the page into one document, stopping at the first error.
class PageWriter {
public:
    PageWriter(PdfDocument& doc, const SiteEvaluationReport& report) : _doc(doc), _report(report) {}

    bool draw(const SiteEvaluationPdfWriter::Assets& assets)
    {
        // setUp must succeed before fonts or the page can be made.
        if (!_doc.setUp())
            return false;
        _regular = _doc.loadTrueTypeFont(assets.regularFont);
        _bold = _doc.loadTrueTypeFont(assets.boldFont);
        _page = _doc.addLetterPage();
        // The two font loads and the page creation are checked together; a failure in any of them
        // stops here.
        if (!_doc.ok())
            return false;
        frame();
        float y = header(assets.logo);
        y = gradeLetter(y);
        y = ssidLine(y);
        y = table(y);
        if (_report.demoData)
            y = footnote(y);
        screenshot(assets.screenshot, y);
        footer();
        return _doc.ok();
    }

private:
    // Returns whether the document is still good, so calls chained with && stop at the first
    // failure.
    bool check(HPDF_STATUS status)
    {
        if (status != HPDF_OK)
            _doc.fail(status);
        return _doc.ok();
    }

    void setFont(HPDF_Font font, float size) { check(HPDF_Page_SetFontAndSize(_page, font, size)); }
    float width(const std::string& text) { return _doc.textWidth(_page, text); }

    void text(float x, float y, const std::string& text)
    {
        if (!_doc.ok() || text.empty())
            return;
        // TextOut has to sit between BeginText and EndText; the chain leaves out the remaining
        // calls once one fails.
        check(HPDF_Page_BeginText(_page)) && check(HPDF_Page_TextOut(_page, x, y, text.c_str())) &&
            check(HPDF_Page_EndText(_page));
    }

    std::vector<std::string> wrap(const std::string& text, float room)
    {
        return wrapText(text, room, [this](const std::string& piece) { return width(piece); });
    }

    void line(float width, float x0, float y0, float x1, float y1)
    {
        check(HPDF_Page_SetLineWidth(_page, width)) && check(HPDF_Page_MoveTo(_page, x0, y0)) &&
            check(HPDF_Page_LineTo(_page, x1, y1)) && check(HPDF_Page_Stroke(_page));
    }

    void frame()
    {
        check(HPDF_Page_SetGrayFill(_page, 0)) && check(HPDF_Page_SetGrayStroke(_page, 0)) &&
            check(HPDF_Page_SetLineWidth(_page, 1)) &&
            check(HPDF_Page_Rectangle(_page, 36, 36, kW - 72, kH - 72)) && check(HPDF_Page_Stroke(_page));
    }

    // Logo and underlined title; returns the y below them.
    float header(const std::string& logoPath)
    {
        const float top = kH - 61.2f;
        HPDF_Image logo = _doc.loadPng(logoPath);
        // A missing or unreadable logo fails the document. Drawing goes on from y 0, but draw()
        // returns false.
        if (!_doc.ok())
            return 0;
        const float iw = static_cast<float>(HPDF_Image_GetWidth(logo));
        const float ih = static_cast<float>(HPDF_Image_GetHeight(logo));
        check(HPDF_Page_DrawImage(_page, logo, kMargin, top - ih, iw, ih));

        setFont(_bold, 24);
        const std::string title = localizedString("SITE_EVALUATION_TITLE");
        const float tw = width(title);
        // The title's baseline is half of (logo height + 24) below the top: a 60-point logo puts
        // it 42 below.
        const float ty = top - (ih + 24) / 2;
        const float x = (kW - tw) / 2;
        text(x, ty, title);
        // The underline runs 5 points below the baseline from x to x + tw, because (tw + kW) / 2
        // equals x + tw.
        line(2, x, ty - 5, (tw + kW) / 2, ty - 5);
        // The next section starts 18 points above the lower edge of the logo, or of a 30-point
        // minimum height.
        return top - std::max(30.0f, ih) + 18;
    }

    float gradeLetter(float y)
    {
        const ReportGrade grade = reportGrade(_report);
        setFont(_regular, 75);
        check(HPDF_Page_SetRGBFill(_page, grade.pdfColour[0], grade.pdfColour[1], grade.pdfColour[2]));
        // The 75-point letter is centred with its baseline 75 below y. The fill goes back to black
        // afterwards, so later text is not coloured.
        text((kW - width(grade.letter)) / 2, y - 75, grade.letter);
        check(HPDF_Page_SetGrayFill(_page, 0));
        return y - 93;
    }

    float ssidLine(float y)
    {
        setFont(_regular, 13);
        // Each wrapped piece is centred, and pieces are 15 points apart.
        for (const std::string& piece : wrap(reportSsidLine(_report), kTextWidth)) {
            text((kW - width(piece)) / 2, y - 12, piece);
            y -= 15;
        }
        return y - 18;
    }

    float table(float y)
    {
        setFont(_regular, 12);
        // With a 612-point page, mid is 311, and each column's value room is 229 points minus its
        // label's width.
        const float mid = (kW + 10) / 2;
        const float leftColumn = mid - 82;
        const float rightColumn = kW - kMargin - mid;
        for (const ReportRow& row : reportRows(_report)) {
            // Label widths are truncated, so values start at a whole point.
            const float lw = std::trunc(width(row.leftLabel));
            const float rw = std::trunc(width(row.rightLabel));
            text(kMargin, y - 12, row.leftLabel);
            text(mid, y - 12, row.rightLabel);
            const auto left = wrap(row.leftValue, leftColumn - lw);
            const auto right = wrap(row.rightValue, rightColumn - rw);
            for (std::size_t k = 0; k < left.size(); ++k)
                text(kMargin + lw, y - 12 - 17 * k, left[k]);
            for (std::size_t k = 0; k < right.size(); ++k)
                text(mid + rw, y - 12 - 17 * k, right[k]);
            // A row is 17 points times its longer wrapped value, with at least one line, so empty
            // values still take up a row.
            y -= 17 * std::max<std::size_t>({1, left.size(), right.size()});
        }
        return y;
    }

    float footnote(float y)
    {
        y -= 2;
        setFont(_regular, 10);
        const auto pieces = wrap(localizedString("SITE_EVALUATION_FOOTNOTE"), kTextWidth);
        for (std::size_t k = 0; k < pieces.size(); ++k)
            text(kMargin, y - 10 - 14 * k, pieces[k]);
        return y - 12 * pieces.size();
    }

    void screenshot(const std::string& path, float y)
    {
        y -= 17;
        setFont(_regular, 12);
        text(kMargin, y - 12, localizedString("SITE_EVALUATION_SCREENSHOT"));
        y -= 20;
        HPDF_Image image = _doc.loadPng(path);
        if (!_doc.ok())
            return;
        const float iw = static_cast<float>(HPDF_Image_GetWidth(image));
        const float ih = static_cast<float>(HPDF_Image_GetHeight(image));
        // y is in page points, and screenshotScale keeps the image's bottom at 108 or above, clear
        // of the footer lines.
        const float s = SiteEvaluationPdfWriter::screenshotScale(iw, ih, y);
        if (s > 0)
            check(HPDF_Page_DrawImage(_page, image, (kW - s * iw) / 2, y - s * ih, s * iw, s * ih));
    }

    void footer()
    {
        setFont(_regular, 11);
        const auto lines = reportFooterLines(_report);
        const float baselines[] = {69, 55, 41};
        // At most three footer lines are drawn, at fixed baselines; any further lines are dropped.
        for (std::size_t i = 0; i < lines.size() && i < 3; ++i)
            text(kMargin, baselines[i], lines[i]);
    }

    PdfDocument& _doc;
    const SiteEvaluationReport& _report;
    HPDF_Font _regular = nullptr;
    HPDF_Font _bold = nullptr;
    HPDF_Page _page = nullptr;
};

} // namespace

float SiteEvaluationPdfWriter::screenshotScale(float width, float height, float top)
{
    // Written as !(x > 0) so that NaN sizes also give 0.
    if (!(width > 0) || !(height > 0))
        return 0.0f;
    // Example: a 936 × 1200 image with its top at 500. The width gives s = 0.5, but 0.5 × 1200 =
    // 600 is more than 392, so s becomes 392 / 1200 ≈ 0.327.
    float s = width > kTextWidth ? kTextWidth / width : 1.0f;
    if (s * height > top - 108)
        s = (top - 108) / height;
    // A top below 108 would give a negative scale; it is clamped to 0 and the caller then draws
    // nothing.
    return std::max(s, 0.0f);
}

SiteEvaluationPdfWriter::Assets SiteEvaluationPdfWriter::defaultAssets()
{
    cocos2d::FileUtils* files = cocos2d::FileUtils::getInstance();
    return {files->fullPathForFilename(AppConstants::kRegularFontPath),
            files->fullPathForFilename(AppConstants::kBoldFontPath),
            files->fullPathForFilename(kReportLogo), reportScreenshotPath()};
}

bool SiteEvaluationPdfWriter::write(const SiteEvaluationReport& report, const std::string& path,
                                    const Assets& assets, std::string* error)
{
    if (path.empty()) {
        if (error)
            *error = "no file name";
        return false;
    }
    PdfDocument doc;
    PageWriter page(doc, report);
    // saveTo runs only after a successful draw. Either failure leaves its description in
    // errorText.
    const bool written = page.draw(assets) && doc.saveTo(path);
    if (!written && error)
        *error = doc.errorText();
    return written;
}
