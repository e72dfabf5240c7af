/*
 * Builds every text on the report page from one SiteEvaluationReport, so the PDF writer and the
 * preview show the same words. Figures become strings through the localization table and
 * ValueFormat helpers. A missing figure falls back to absentText, so demo data is marked with an
 * asterisk. Free text from the network or the customer passes through printableText before it is
 * drawn. wrapText splits a string into lines using a caller-supplied width measure, and never
 * splits a multi-byte character.
 */
#include "SiteEvaluationText.h"

#include <cmath>

#include "Localization.h"
#include "Utf8Text.h"
#include "ValueFormat.h"

namespace {

const uint8_t* bytesOf(const std::string& text)
{
    return reinterpret_cast<const uint8_t*>(text.data());
}

// The byte length of the character at text[at..): a valid one's length,
// else 1 (a stray byte counts as one character).
std::size_t characterAt(const std::string& text, std::size_t at)
{
    // A length of 0 means no valid character starts here; counting it as 1 byte still lets callers
    // move forward.
    const std::size_t length = utf8CharacterLength(bytesOf(text) + at, text.size() - at, nullptr);
    return length == 0 ? 1 : length;
}

} // namespace

ReportGrade reportGrade(const SiteEvaluationReport& report)
{
    // Without a grade the colours are black, and only the letter shows whether the data is demo
    // data.
    if (!report.gradeReady)
        return {report.demoData ? "--*" : "--", {0.0f, 0.0f, 0.0f}, {0, 0, 0}};
    const float score = report.utilizationScore;
    // Thresholds are inclusive lower bounds: a score of 85 fails the first test and passes the
    // second, so it is a B. A and B share the same green, and D and F share the same red.
    if (score >= 90.0f)
        return {localizedString("SSID_GRADE_A"), {0.1f, 0.69f, 0.0f}, {25, 176, 0}};
    if (score >= 80.0f)
        return {localizedString("SSID_GRADE_B"), {0.1f, 0.69f, 0.0f}, {25, 176, 0}};
    if (score >= 70.0f)
        return {localizedString("SSID_GRADE_C"), {0.97f, 0.73f, 0.0f}, {247, 186, 0}};
    if (score >= 60.0f)
        return {localizedString("SSID_GRADE_D"), {0.71f, 0.09f, 0.0f}, {181, 23, 0}};
    return {localizedString("SSID_GRADE_F"), {0.71f, 0.09f, 0.0f}, {181, 23, 0}};
}

std::string absentText(bool demoData)
{
    return demoData ? "-- *" : "--";
}

std::string printableText(const std::string& text)
{
    std::string printable;
    printable.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        uint32_t codePoint = 0;
        const std::size_t length = utf8CharacterLength(bytesOf(text) + i, text.size() - i, &codePoint);
        // A byte that starts no valid sequence becomes one '?', and the scan resumes at the very
        // next byte. For example, "\xFF" gives "?".
        if (length == 0) {
            printable += '?';
            ++i;
            continue;
        }
        // This drops C0 controls (up to U+001F) and DEL plus the C1 range (U+007F..U+009F).
        // Everything else is copied as its original bytes.
        if (codePoint > 0x1F && (codePoint < 0x7F || codePoint > 0x9F))
            printable.append(text, i, length);
        i += length;
    }
    return printable;
}

std::string reportSsidLine(const SiteEvaluationReport& report)
{
    std::string ssid = printableText(report.ssid);
    // If nothing printable is left, the SSID is shown as hidden, not as blank.
    if (ssid.empty())
        ssid = localizedString("SITE_EVALUATION_SSID_HIDDEN");
    const uint8_t* b = report.bssid;
    return formatString(localizedString("SITE_EVALUATION_SSID").c_str(), ssid.c_str(), b[0], b[1], b[2], b[3], b[4],
                        b[5]);
}

std::string reportRssiText(const SiteEvaluationReport& report)
{
    const float rssi = report.rssi;
    if (std::isnan(rssi))
        return absentText(report.demoData);
    // The ranges are: above -70 is strong, -70 to -85 is good, -85 to -100 is fair, and the rest
    // is bad. For example, -72.5 selects GOOD, and its format receives "-72.5 dBm ".
    const char* key = rssi > -70.0f    ? "SITE_EVALUATION_RSSI_TEXT_STRONG"
                      : rssi >= -85.0f  ? "SITE_EVALUATION_RSSI_TEXT_GOOD"
                      : rssi >= -100.0f ? "SITE_EVALUATION_RSSI_TEXT_FAIR"
                                        : "SITE_EVALUATION_RSSI_TEXT_BAD";
    const std::string level = formatFloat(rssi, 1) + " dBm ";
    return formatString(localizedString(key).c_str(), level.c_str());
}

std::string reportLevelText(float level, bool demoData)
{
    return std::isnan(level) ? absentText(demoData) : formatFloat(level, 1) + " dBm ";
}

std::string reportChannelText(const SiteEvaluationReport& report)
{
    if (report.channel <= 0)
        return {};
    std::string text = std::to_string(report.channel);
    // A channel of 36 with 5180 MHz gives "36 (5.180 GHz)". A frequency of 0 or NaN leaves only
    // the number.
    if (!std::isnan(report.centerFrequency) && report.centerFrequency != 0.0f)
        text += " (" + formatFloat(report.centerFrequency / 1000.0f, 3) + " GHz)";
    return text;
}

std::string reportBandText(const SiteEvaluationReport& report)
{
    if (report.channel <= 0)
        return {};
    switch (report.band) {
    case SiteEvaluationReport::Band2_4GHz:
        return "2.4 GHz";
    case SiteEvaluationReport::Band5GHz:
        return "5 GHz";
    case SiteEvaluationReport::Band6GHz:
        return "6 GHz";
    default:
        // Without a known band, channels 1 to 14 count as 2.4 GHz and every higher channel as 5
        // GHz.
        return report.channel <= 14 ? "2.4 GHz" : "5 GHz";
    }
}

std::string reportGradeText(const SiteEvaluationReport& report)
{
    if (!report.gradeReady)
        return absentText(report.demoData);
    return reportGrade(report).letter + " (" + formatFloat(report.utilizationScore, 0) + "%)";
}

std::string reportMaxRateText(const SiteEvaluationReport& report)
{
    if (report.maxDataRate == 0)
        return absentText(report.demoData);
    // The division is done in double, so 866700 kbit/s becomes 866.7.
    return formatString("%.1f Mbps", report.maxDataRate / 1000.0);
}

std::vector<ReportRow> reportRows(const SiteEvaluationReport& report)
{
    const auto label = [](const char* key) { return localizedString(key) + " "; };
    const bool demo = report.demoData;
    return {
        {label("SITE_EVALUATION_RSSI"), reportRssiText(report), label("SITE_EVALUATION_CHANNEL"),
         reportChannelText(report)},
        {label("SITE_EVALUATION_SNR"), reportLevelText(report.snr, demo), label("SITE_EVALUATION_BAND"),
         reportBandText(report)},
        {label("SITE_EVALUATION_SINR"), reportLevelText(report.sinr, demo),
         label("SITE_EVALUATION_CO_CHANNEL_INTERFERENCE"),
         report.coChannelCount < 0 ? absentText(demo) : std::to_string(report.coChannelCount)},
        {label("SITE_EVALUATION_UTILIZATION_GRADE"), reportGradeText(report),
         label("SITE_EVALUATION_ADJACENT_CHANNELS"),
         report.adjacentChannelCount < 0 ? "--" : std::to_string(report.adjacentChannelCount)},
        {" ", " ", label("SITE_EVALUATION_MAX_DATA_RATE"), reportMaxRateText(report)},
    };
}

std::vector<std::string> reportFooterLines(const SiteEvaluationReport& report)
{
    // Account and address are user text, so they are filtered. The created date is inserted as it
    // is stored.
    return {
        localizedString("SITE_EVALUATION_ACCOUNT") + " " + printableText(report.accountName),
        localizedString("SITE_EVALUATION_ADDRESS") + " " + printableText(report.address),
        localizedString("SITE_EVALUATION_CREATED_DATE") + " " + report.createdDate,
    };
}

std::vector<std::string> wrapText(const std::string& text, float width, const TextMeasure& measure)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start < text.size()) {
        // Grow whole characters while they fit; remember the last blank.
        std::size_t fitEnd = start;
        std::size_t blank = std::string::npos;
        for (std::size_t end = start; end < text.size();) {
            const std::size_t next = end + characterAt(text, end);
            // Each candidate is measured from the line start, because a whole run's width need not
            // equal the sum of its characters' widths.
            if (measure(text.substr(start, next - start)) > width)
                break;
            if (text[end] == ' ')
                blank = end;
            fitEnd = next;
            end = next;
        }
        std::size_t pieceEnd;
        std::size_t nextStart;
        if (fitEnd == text.size()) {
            pieceEnd = nextStart = fitEnd;
        } else if (fitEnd > start && text[fitEnd] == ' ') {
            // The blank after a fitting word is where the line breaks.
            pieceEnd = fitEnd;
            nextStart = fitEnd + 1;
        } else if (blank != std::string::npos && blank > start) {
            pieceEnd = blank;
            nextStart = blank + 1;
        } else if (fitEnd > start) {
            pieceEnd = nextStart = fitEnd;
        } else {
            // A first character wider than the width is still emitted alone. This guarantees
            // progress, so the loop always ends.
            pieceEnd = nextStart = start + characterAt(text, start);
        }
        pieces.push_back(text.substr(start, pieceEnd - start));
        start = nextStart;
    }
    return pieces;
}
