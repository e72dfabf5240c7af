#pragma once

#include <string>

#include "SiteEvaluationReport.h"

// Writes one report as a one-page Letter PDF: frame, logo and underlined
// title, the coloured grade letter, the SSID line, the value table, the
// demo footnote, the screenshot of the graphs and the account lines. The
// fonts are embedded and texts drawn in UTF-8; text longer than its room
// is wrapped at character boundaries.
//
// Any failure (a missing font, logo or screenshot, an unreadable PNG, a
// full disk, an unwritable folder) abandons the document: false, and no
// file under the path (an existing report there is left as it was).
class SiteEvaluationPdfWriter {
public:
    // Page geometry, in PDF points from the bottom-left corner.
    static constexpr float kPageWidth = 612.0f;
    static constexpr float kPageHeight = 792.0f;

    // Scale of a width x height screenshot whose top edge is at `top`:
    // never enlarged, at most 468 points wide (the text width), and its
    // bottom never below 108.
    static float screenshotScale(float width, float height, float top);

    // The files the page is made from.
    struct Assets {
        std::string regularFont;
        std::string boldFont;
        std::string logo;
        std::string screenshot;
    };
    // The program's fonts and logo (resolved through the search paths) and
    // the screenshot "__TMP.png" in the data folder.
    static Assets defaultAssets();

    // False at once for an empty path. `error` (may be null) receives a
    // description of a failure.
    static bool write(const SiteEvaluationReport& report, const std::string& path, const Assets& assets,
                      std::string* error = nullptr);
};
