// SSIDs are radio input: whatever bytes arrive, the text shown for them is
// valid UTF-8 without control characters, and a hidden network is empty.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "AccessPointText.h"
#include "Utf8Text.h"

namespace {

const std::string kBad = "\xEF\xBF\xBD"; // U+FFFD

std::string shown(const std::string& bytes, std::size_t length = std::string::npos)
{
    return ssidDisplayText(reinterpret_cast<const uint8_t*>(bytes.data()),
                           length == std::string::npos ? bytes.size() : length);
}

} // namespace

TEST(SsidDisplayText, KeepsValidTextAndReplacesWhatCannotBeShown)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::string text;
    };
    const Case cases[] = {
        {"ascii", "Office-5G", "Office-5G"},
        {"japanese", "\xE4\xBC\x9A\xE8\xAD\xB0\xE5\xAE\xA4", "\xE4\xBC\x9A\xE8\xAD\xB0\xE5\xAE\xA4"},
        {"emoji", "a\xF0\x9F\x93\xB6", "a\xF0\x9F\x93\xB6"},
        {"NUL inside", std::string("ab\0cd", 5), "ab" + kBad + "cd"},
        {"invalid bytes", "\xff\xfe", kBad + kBad},
        {"control bytes", "a\tb\x1b\x7f", "a" + kBad + "b" + kBad + kBad},
        {"C1 control as UTF-8", "x\xC2\x85y", "x" + kBad + "y"},
        {"truncated character", "ok\xE4\xBC", "ok" + kBad + kBad},
        {"overlong slash", "\xC0\xAF", kBad + kBad},
        {"surrogate", "\xED\xA0\x80", kBad + kBad + kBad},
        {"first byte 0: hidden", std::string("\0secret", 7), ""},
        {"empty", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shown(c.bytes), c.text) << c.what;
}

TEST(SsidDisplayText, ReadsAtMostThirtyTwoBytes)
{
    // A length byte of 40 over a longer buffer: only the first 32 count.
    const std::string bytes(40, 'x');
    EXPECT_EQ(shown(bytes, 40), std::string(32, 'x'));
    // A character cut by the 32-byte end is invalid there.
    const std::string cut = std::string(31, 'y') + "\xE4\xBC\x9A";
    EXPECT_EQ(shown(cut), std::string(31, 'y') + kBad);
    EXPECT_EQ(ssidDisplayText(nullptr, 5), "");
}

TEST(SsidDisplayText, LongTextsAreCutInTheMiddleByCharacters)
{
    const std::string ascii25 = "abcdefghijklmnopqrstuvwxy";
    EXPECT_EQ(utf8ShortenMiddle(ascii25, 25, 11), ascii25);
    EXPECT_EQ(utf8ShortenMiddle(ascii25 + "z", 25, 11), "abcdefghijk...pqrstuvwxyz");
    // 26 three-byte characters (78 bytes) count as 26.
    std::string kana;
    for (int i = 0; i < 26; ++i)
        kana += "\xE3\x81\x82";
    std::string eleven;
    for (int i = 0; i < 11; ++i)
        eleven += "\xE3\x81\x82";
    EXPECT_EQ(utf8ShortenMiddle(kana, 25, 11), eleven + "..." + eleven);
}

TEST(Utf8Text, ShortenMiddleByBytesCutsOnlyBetweenCharacters)
{
    const std::string ascii25 = "abcdefghijklmnopqrstuvwxy";
    EXPECT_EQ(utf8ShortenMiddleBytes(ascii25, 25, 11, 11), ascii25);
    EXPECT_EQ(utf8ShortenMiddleBytes(ascii25 + "z", 25, 11, 11), "abcdefghijk...pqrstuvwxyz");
    // 26 bytes of three-byte characters plus "ab": 9 + 2 bytes fit the
    // ends; the byte rule alone would split the fourth character.
    std::string kana;
    for (int i = 0; i < 8; ++i)
        kana += "\xE3\x81\x82";
    kana += "ab";
    EXPECT_EQ(kana.size(), 26u);
    EXPECT_EQ(utf8ShortenMiddleBytes(kana, 25, 11, 11),
              "\xE3\x81\x82\xE3\x81\x82\xE3\x81\x82...\xE3\x81\x82\xE3\x81\x82\xE3\x81\x82" "ab");
    // Stray continuation bytes never make a cut run past the text.
    EXPECT_EQ(utf8ShortenMiddleBytes(std::string(30, '\x80'), 25, 4, 23), "...");
}

TEST(AccessPointText, BssidAndGradeLetters)
{
    const uint8_t bssid[6] = {0x00, 0x1a, 0xBC, 0xde, 0xF0, 0x09};
    EXPECT_EQ(bssidText(bssid), "[00:1a:bc:de:f0:09]");
    EXPECT_FALSE(isZeroBssid(bssid));
    const uint8_t zero[6] = {};
    EXPECT_TRUE(isZeroBssid(zero));

    struct Case {
        float percent;
        const char* key;
    };
    for (const Case& c : {Case{100, "SSID_GRADE_A"}, Case{90, "SSID_GRADE_A"}, Case{89.99f, "SSID_GRADE_B"},
                          Case{80, "SSID_GRADE_B"}, Case{70, "SSID_GRADE_C"}, Case{60, "SSID_GRADE_D"},
                          Case{59.99f, "SSID_GRADE_F"}, Case{NAN, "SSID_GRADE_F"}})
        EXPECT_STREQ(gradeLetterKey(c.percent), c.key) << c.percent;
}
