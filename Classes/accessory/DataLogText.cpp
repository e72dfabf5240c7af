/*
 * Builds the text pieces of the CSV data log with snprintf: the file name from a local time stamp,
 * one frequency header line per band kind, the two time columns and comma-separated value rows.
 * appendNumber appends only what snprintf wrote, at most 63 characters, and nothing on an encoding
 * error.
 */
#include "DataLogText.h"

#include <cstdio>
#include <ctime>

#include "FileStamp.h"

const char* const DataLogText::kSpectrumModeLine = "Spectrum Mode :: Frequency: MHz :: Amplitude: dBm\n";

namespace {

void appendNumber(std::string& out, const char* format, double value)
{
    char text[64];
    const int n = std::snprintf(text, sizeof text, format, value);
    if (n > 0)
        out.append(text, static_cast<size_t>(n) < sizeof text ? static_cast<size_t>(n) : sizeof text - 1);
}

// count values start + i * span / steps, evaluated in double precision.
std::string evenList(double start, double span, double steps, int count, const char* format)
{
    std::string out;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            out += ',';
        // Values never reach start + span: the 245 values of 2.4 GHz, at 100/255 MHz steps, run
        // from 2400.0 to 2495.7.
        appendNumber(out, format, start + i * span / steps);
    }
    return out;
}

struct Region {
    double start;
    double span;
};
constexpr Region kSub1GHzRegions[8] = {
    { 902, 26 }, { 755, 32 }, { 862, 7 }, { 916, 12 }, { 917, 7 }, { 866, 61 }, { 299, 46 }, { 387, 77 },
};

} // namespace

std::string DataLogText::fileName(int64_t nowMs)
{
    return "Trevalo_" + fileStamp(localTimeOf(nowMs)) + ".csv";
}

std::string DataLogText::frequencyLine(int headerKind, int product, int region)
{
    std::string line = "Freq (MHz):,";
    switch (headerKind) {
    case Kind2_4GHz:
        // Product 2 lists the 96 whole megahertz from 2400 to 2495.
        if (product == 2) {
            line += ' ';
            for (int i = 0; i < 96; ++i) {
                if (i > 0)
                    line += ',';
                line += std::to_string(2400 + i);
            }
        } else if (product == 6 || product == 7 || product == 10 || product == 12) {
            line += evenList(2400.0, 100.0, 255.0, 245, "%.1f");
        } else if (product != 11) {
            return std::string();
        }
        break;
    case Kind5GHz:
        line += " 5145.0";
        for (int i = 1; i < 512; ++i) {
            // The second value follows a bare comma and all later ones a comma and space; the last
            // is 5145 + 511 × 720 / 511 = 5865.
            line += i == 1 ? "," : ", ";
            appendNumber(line, "%.10g", 5145.0 + i * 720.0 / 511);
        }
        break;
    case Kind6GHz:
        line += ' ';
        for (int i = 0; i < 673; ++i) {
            if (i > 0)
                line += ',';
            // 673 values from 5925 to 5925 + 672 × 1200 / 672 = 7125.
            appendNumber(line, "%.10g", 5925.0 + i * 1200.0 / 672);
        }
        break;
    case KindSub1GHz:
        if (region < 0 || region > 7)
            return std::string();
        // E.g. region 0 gives 256 values from 902 to 928 MHz.
        line += evenList(kSub1GHzRegions[region].start, kSub1GHzRegions[region].span, 255.0, 256, "%.2f");
        break;
    default:
        return std::string();
    }
    line += '\n';
    return line;
}

std::string DataLogText::wallClockColumn(int64_t nowMs)
{
    const std::tm t = localTimeOf(nowMs);
    char text[64];
    // tm_year counts from 1900 and tm_mon from 0; the milliseconds are always written as .000.
    std::snprintf(text, sizeof text, "%d-%.2d-%.2d %.2d:%.2d:%.2d.000,", t.tm_year + 1900, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

std::string DataLogText::secondsColumn(int64_t elapsedMs)
{
    std::string out;
    // E.g. 1500 ms gives "1.500,".
    appendNumber(out, "%0.3f,", static_cast<double>(static_cast<float>(elapsedMs) / 1000.0f));
    return out;
}

std::string DataLogText::formatValueList(const float* values, unsigned count, int precision)
{
    std::string out;
    if (values && count > 0) {
        out.reserve(count * 10u);
        char format[16];
        // Precision is clamped to 0..20, so 3 builds the format %.3f.
        std::snprintf(format, sizeof format, "%%.%df", precision < 0 ? 0 : (precision > 20 ? 20 : precision));
        for (unsigned i = 0; i < count; ++i) {
            if (i > 0)
                out += ',';
            appendNumber(out, format, static_cast<double>(values[i]));
        }
    }
    out += '\n';
    return out;
}
