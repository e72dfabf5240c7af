#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "SiteEvaluationReport.h"

// The texts of the report page, shared by the PDF writer and the preview
// so that both show the same thing. Texts of keys are looked up in the
// localization table; absent figures read "--", or "-- *" on demo data.

// The grade letter and its colour.
struct ReportGrade {
    std::string letter;    // SSID_GRADE_A..F, or "--" / "--*" without a grade
    float pdfColour[3];    // red, green, blue 0..1
    uint8_t screenColour[3];
};
ReportGrade reportGrade(const SiteEvaluationReport& report);

// "-- *" with demo data, else "--".
std::string absentText(bool demoData);

// Text safe to draw: valid UTF-8 characters stay, except control
// characters (U+0000..U+001F, U+007F..U+009F), which are dropped; every byte
// that starts no valid character becomes "?".
std::string printableText(const std::string& text);

// "SSID: <ssid>  BSSID: xx:..": the SITE_EVALUATION_SSID format with the
// printable SSID (or SITE_EVALUATION_SSID_HIDDEN when there is none) and
// the six BSSID bytes.
std::string reportSsidLine(const SiteEvaluationReport& report);

// Values of the table.
std::string reportRssiText(const SiteEvaluationReport& report);
// formatFloat(level, 1) + " dBm ", or absent.
std::string reportLevelText(float level, bool demoData);
// The channel number and, when the centre frequency is known (neither NaN
// nor 0), " (x.xxx GHz)"; empty for channel 0 or below.
std::string reportChannelText(const SiteEvaluationReport& report);
// "2.4 GHz", "5 GHz" or "6 GHz" by the record's band; an unknown band goes
// by the channel: 1 to 14 "2.4 GHz", above "5 GHz". Empty for channel 0 or
// below.
std::string reportBandText(const SiteEvaluationReport& report);
std::string reportGradeText(const SiteEvaluationReport& report);
// "866.7 Mbps" for 866,700 kbit/s; absent for 0.
std::string reportMaxRateText(const SiteEvaluationReport& report);

// One row of the value table: label texts end with a blank.
struct ReportRow {
    std::string leftLabel;
    std::string leftValue;
    std::string rightLabel;
    std::string rightValue;
};
// The five rows, top first.
std::vector<ReportRow> reportRows(const SiteEvaluationReport& report);

// The footer: account, address and date lines.
std::vector<std::string> reportFooterLines(const SiteEvaluationReport& report);

// Width of a text in points, as the page's font measures it.
using TextMeasure = std::function<float(const std::string& text)>;

// Cuts `text` into pieces no wider than `width`, never inside a UTF-8
// character: each piece is the longest run of whole characters that fits
// ending before a blank (the blank itself goes), else the longest run that
// fits, and always at least one character. An empty text gives no piece.
std::vector<std::string> wrapText(const std::string& text, float width, const TextMeasure& measure);
