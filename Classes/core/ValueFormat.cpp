/*
 * Formats numbers through one bounded snprintf helper and a vsnprintf-based formatString, and
 * converts between dBm and milliwatts. SI prefixes are chosen by magnitude in two ways: a
 * threshold table with 0 to 2 decimals, and an if-chain with a precision the caller picks.
 */
#include "ValueFormat.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {

// Precisions beyond this are treated as a formatting error rather than
// sizing a buffer from them.
constexpr unsigned kMaxPrecision = 1000;

// printf "%.*f %s" (or "%.*f" without a prefix) into a buffer of
// precision + 50 characters; empty when formatting fails or overflows.
std::string printScaled(unsigned precision, double value, const char* prefix)
{
    if (precision > kMaxPrecision)
        return {};
    // The fifty extra characters hold the sign, up to 39 integer digits of a float, the point, the
    // space and the prefix.
    std::vector<char> buffer(precision + 50);
    const int n = prefix ? std::snprintf(buffer.data(), buffer.size(), "%.*f %s", int(precision), value, prefix)
                         : std::snprintf(buffer.data(), buffer.size(), "%.*f", int(precision), value);
    // n is the length snprintf wanted to write, so n at or above the buffer size means the output
    // was cut.
    if (n < 0 || static_cast<std::size_t>(n) >= buffer.size())
        return {};
    return std::string(buffer.data(), static_cast<std::size_t>(n));
}

} // namespace

float dbmToMilliwatt(float dbm)
{
    // Computed in double, then narrowed; -30 dBm gives 0.001 mW.
    return static_cast<float>(std::pow(10.0, static_cast<double>(dbm) / 10.0));
}

float milliwattToDbm(float milliwatt)
{
    // Zero gives -infinity and a negative value gives NaN, as std::log does.
    const float lnValue = std::log(milliwatt);
    const float lnTen = std::log(10.0f);
    return 10.0f * lnValue / lnTen;
}

std::string formatFloat(float value, unsigned precision)
{
    return printScaled(precision, value, nullptr);
}

std::string formatValueAutoPrecision(float value, bool truncate)
{
    struct Row {
        float threshold;
        float scale;
        const char* prefix;
        unsigned decimals;
    };
    // Rows are scanned from the top and the first threshold the magnitude reaches wins, so the
    // thresholds must stay in descending order.
    static const Row rows[] = {
        {1e8f, 1e-6f, "M", 0},  {1e7f, 1e-6f, "M", 1},  {1e6f, 1e-6f, "M", 2},
        {1e5f, 1e-3f, "k", 0},  {1e4f, 1e-3f, "k", 1},  {1e3f, 1e-3f, "k", 2},
        {100.0f, 1.0f, "", 0},  {10.0f, 1.0f, "", 1},   {1.0f, 1.0f, "", 2},
        {0.1f, 1e3f, "m", 0},   {0.01f, 1e3f, "m", 1},  {0.001f, 1e3f, "m", 2},
        {1e-4f, 1e6f, "\u03bc", 0}, {1e-5f, 1e6f, "\u03bc", 1}, {1e-6f, 1e6f, "\u03bc", 2},
        {1e-7f, 1e9f, "n", 0},  {1e-8f, 1e9f, "n", 1},  {1e-9f, 1e9f, "n", 2},
    };
    const float magnitude = std::fabs(value);
    if (magnitude == 0.0f)
        return "0 ";
    // Multiplying by zero keeps NaN as NaN and keeps the sign. A magnitude below 1e-9 matches no
    // row and prints as zero with no prefix.
    float scaled = value * 0.0f;
    const char* prefix = "";
    unsigned decimals = 0;
    // Example: 12345 first reaches 1e4, which gives 12.345 with "k" and 1 decimal, printed as
    // "12.3 k".
    for (const Row& row : rows) {
        if (magnitude >= row.threshold) {
            scaled = value * row.scale;
            prefix = row.prefix;
            decimals = row.decimals;
            break;
        }
    }
    // Cut toward zero without an integer conversion, so any float is safe.
    if (truncate)
        scaled = std::trunc(scaled);
    return printScaled(decimals, scaled, prefix);
}

std::string formatValueWithUnit(float value, unsigned precision)
{
    const double v = value;
    const double magnitude = std::fabs(v);
    double scaled;
    const char* prefix;
    // Zero with an empty prefix still prints the trailing space, e.g. "0.00 " at precision 2.
    if (magnitude == 0.0) {
        scaled = v;
        prefix = "";
    } else if (magnitude < 9.9999999e-7) {
        scaled = v * 1e9;
        prefix = "n";
    } else if (magnitude < 0.00099999999) {
        scaled = v * 1e6;
        prefix = "\u00b5";
    } else if (magnitude < 0.99999999) {
        scaled = v * 1e3;
        prefix = "m";
    } else if (magnitude < 999.99999) {
        scaled = v;
        prefix = "";
    } else if (magnitude < 999999.99) {
        scaled = v * 1e-3;
        prefix = "k";
    } else if (magnitude < 999999990.0) {
        scaled = v * 1e-6;
        prefix = "M";
    } else {
        scaled = v * 1e-9;
        prefix = "G";
    }
    return printScaled(precision, scaled, prefix);
}

std::string formatDuration(int64_t s)
{
    if (s < 0)
        return "--:--";
    // Example: 3725 s gives 1 hour, (3725 - 3600) / 60 = 2 minutes and 5 seconds, "1hr 2m 5s".
    // 3605 s drops the zero minutes: "1hr 5s".
    const long long hours = s / 3600;
    const long long minutes = (s - 3600 * hours) / 60;
    const long long seconds = s % 60;
    if (s < 60)
        return formatString("%llds", seconds);
    if (s < 3600)
        return seconds != 0 ? formatString("%lldm %llds", minutes, seconds) : formatString("%lldm", minutes);
    if (minutes != 0)
        return seconds != 0 ? formatString("%lldhr %lldm %llds", hours, minutes, seconds)
                            : formatString("%lldhr %lldm", hours, minutes);
    return seconds != 0 ? formatString("%lldhr %llds", hours, seconds) : formatString("%lldhr", hours);
}

std::string formatString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list measure;
    // The measuring call uses up its va_list, so a copy is measured and the original is kept for
    // the real write.
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::string text;
    if (length >= 0) {
        std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        text.assign(buffer.data(), static_cast<std::size_t>(length));
    }
    va_end(args);
    return text;
}
