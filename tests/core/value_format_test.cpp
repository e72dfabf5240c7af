// Units, number and duration formatting, and UTF-8 measuring and cutting.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Utf8Text.h"
#include "ValueFormat.h"

namespace {

// The two micro characters differ: the auto-precision formatter's expected texts use the Greek
// letter, the fixed-precision formatter's the micro sign.
const std::string kGreekMu = "\xCE\xBC";   // U+03BC
const std::string kMicroSign = "\xC2\xB5"; // U+00B5

TEST(ValueFormat, PowerUnits)
{
    // 0 dBm and 1 mW convert exactly, so plain equality holds; elsewhere EXPECT_FLOAT_EQ allows
    // for rounding in the powers of ten.
    EXPECT_EQ(dbmToMilliwatt(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(dbmToMilliwatt(30.0f), 1000.0f);
    EXPECT_FLOAT_EQ(dbmToMilliwatt(-30.0f), 0.001f);
    EXPECT_EQ(milliwattToDbm(1.0f), 0.0f);
    EXPECT_FLOAT_EQ(milliwattToDbm(1000.0f), 30.0f);
    EXPECT_TRUE(std::isnan(dbmToMilliwatt(std::nanf(""))));
    EXPECT_TRUE(std::isnan(milliwattToDbm(std::nanf(""))));
}

TEST(ValueFormat, AutoPrecisionTable)
{
    // Expected texts are the value scaled by a metric prefix and printed with three significant
    // figures, then a space and the prefix, which is empty when there is none: 1234.5 gives 1.23
    // k, 250 gives 250 and 5 gives 5.00.
    const struct {
        float value;
        bool truncate;
        std::string text;
    } cases[] = {
        {0.0f, false, "0 "},
        {999999.9f, false, "1000 k"}, // the 1e5 row prints no decimals
        {1234.5f, false, "1.23 k"},
        {1234.5f, true, "1.00 k"},    // cut to 1 before printing
        {-0.05f, false, "-50.0 m"},
        {0.000012f, false, "12.0 " + kGreekMu},
        {0.0001f, false, "100 " + kGreekMu}, // single-precision threshold 1e-4
        {123456789.0f, false, "123 M"},
        {12345678.0f, false, "12.3 M"},
        {5.0f, false, "5.00 "},
        {55.5f, true, "55.0 "},
        {250.0f, false, "250 "},
        {3e-9f, false, "3.00 n"},
        {1e-12f, false, "0 "},          // below every row: scaled by 0
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatValueAutoPrecision(c.value, c.truncate), c.text) << c.value << " " << c.truncate;
}

TEST(ValueFormat, HugeValuesAreTruncatedWithoutAnIntegerConversion)
{
    // 3e38 scaled to mega is about 3e32, more than int64 holds. The expected text is over 30
    // digits with no decimal point.
    const std::string huge = formatValueAutoPrecision(3e38f, true);
    ASSERT_GT(huge.size(), 30u);
    EXPECT_EQ(huge.substr(huge.size() - 2), " M");
    EXPECT_EQ(huge.find('.'), std::string::npos);
    EXPECT_EQ(formatValueAutoPrecision(-std::numeric_limits<float>::max(), true).substr(0, 2), "-3");
}

TEST(ValueFormat, WithUnitTable)
{
    // Here the precision is the number of decimals after scaling, fixed rather than chosen by
    // size: 2500 at precision 2 gives 2.50 k.
    const struct {
        float value;
        unsigned precision;
        std::string text;
    } cases[] = {
        {0.5f, 1, "500.0 m"},
        {1e9f, 1, "1.0 G"},
        {0.0f, 2, "0.00 "},
        {0.00025f, 1, "250.0 " + kMicroSign},
        {5e-7f, 0, "500 n"},
        {12.0f, 1, "12.0 "},
        {2500.0f, 2, "2.50 k"},
        {-3.5e6f, 1, "-3.5 M"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatValueWithUnit(c.value, c.precision), c.text) << c.value;
}

TEST(ValueFormat, FloatsAndStrings)
{
    EXPECT_EQ(formatFloat(-3.14159f, 2), "-3.14");
    EXPECT_EQ(formatFloat(2.0f, 0), "2");
    EXPECT_EQ(formatString("%s=%d", "a", 5), "a=5");
    const std::string longText(5000, 'x');
    // A 5000-character result checks that the output is not cut to a fixed buffer.
    EXPECT_EQ(formatString("%s", longText.c_str()), longText);
}

TEST(ValueFormat, Durations)
{
    // Negative seconds print a placeholder, and zero parts are left out, so 3601 is 1hr 1s. Hours
    // are not folded into a larger unit, so 360000 is 100hr.
    const struct {
        int64_t seconds;
        const char* text;
    } cases[] = {{-1, "--:--"}, {0, "0s"},       {45, "45s"},        {59, "59s"},
                 {60, "1m"},    {120, "2m"},     {125, "2m 5s"},     {3600, "1hr"},
                 {3601, "1hr 1s"}, {3660, "1hr 1m"}, {3725, "1hr 2m 5s"}, {7200, "2hr"},
                 {360000, "100hr"}};
    for (const auto& c : cases)
        EXPECT_EQ(formatDuration(c.seconds), c.text) << c.seconds;
}

TEST(Utf8Text, LengthCountsLeadBytes)
{
    // Counts bytes below 0x80 and lead bytes below 0xF8, skipping continuation bytes. A zero byte
    // ends the count even inside a std::string that goes on past it.
    const struct {
        std::string text;
        int length;
    } cases[] = {
        {"", 0},
        {"a\xC3\xA9\xE2\x82\xAC", 3},        // aé€
        {"\xF0\x9F\x98\x80x", 2},            // emoji and x
        {"\x80\x80\xBF", 0},                 // stray continuation bytes
        {"\xF8\xFF" "a", 1},                 // bytes from 0xF8 do not count
        {std::string("ab\0cd", 5), 2},       // stops at a zero byte
    };
    for (const auto& c : cases)
        EXPECT_EQ(utf8Length(c.text), c.length) << c.text;
}

TEST(Utf8Text, TruncateByCharacters)
{
    // Positions and counts are in characters: aé€x has characters of 1, 2, 3 and 1 bytes, so first
    // 1 with count 2 returns the five bytes of é€.
    const std::string text = "a\xC3\xA9\xE2\x82\xAC" "x"; // aé€x
    const struct {
        std::string text;
        int first, count;
        std::string result;
    } cases[] = {
        {text, 1, 2, "\xC3\xA9\xE2\x82\xAC"},
        {text, 0, 1, "a"},
        {text, 3, 5, "x"},
        {text, 4, 1, ""},                 // beyond the text
        {text, 0, 0, ""},
        {"", 0, 3, ""},
        {"\x80" "ab", 0, 1, "a"},         // a stray byte is skipped uncounted
        {"a\xE2\x82", 1, 1, "\xE2\x82"},  // a cut-off character ends at the text's end
        {std::string("a\xC3\0b", 4), 1, 2, "\xC3"}, // and never past a zero byte
        {"\xF8" "\xF8", 0, 2, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utf8Truncate(c.text, c.first, c.count), c.result) << c.first << "+" << c.count;
}

TEST(Utf8Text, Validity)
{
    // Checks full decoding rules, not just byte shapes: an embedded zero byte is valid, while
    // overlong forms, surrogates and values above U+10FFFF are not.
    const struct {
        std::string text;
        bool valid;
    } cases[] = {
        {"", true},
        {"run 1.db", true},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x93\xA1", true}, // é € 📡
        {std::string("a\0b", 3), true},
        {"\xFF", false},
        {"abc\xC3", false},               // cut off at the end
        {"\xC0\xAF", false},             // overlong "/"
        {"\xED\xA0\x80", false},         // a surrogate
        {"\xF4\x90\x80\x80", false},     // beyond U+10FFFF
        {"\xE2\x28\xA1", false},         // a bad continuation
    };
    for (const auto& c : cases)
        EXPECT_EQ(isValidUtf8(c.text), c.valid) << c.text;
}

} // namespace
