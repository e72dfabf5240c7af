// The localization files: both parse as one JSON object of strings, hold
// exactly the canonical keys and every key literal of the code, and every
// text used as a printf format carries the conversions the code passes.
#include "support/AssetTestSupport.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>

using namespace assettest;

namespace {

// Built from keys.txt: the canonical key list, look-alike literals to ignore and the key prefixes
// used to spot keys in the code.
struct KeyList {
    std::map<std::string, std::vector<std::string>> formats; // key -> conversions ("" list: not a format)
    std::set<std::string> notKeys;                           // look-alike literals that are not keys
    std::set<std::string> prefixes;                          // first word of every key ("SSID", "MENU", ...)
};

// Lines starting with '#' are comments, lines starting with '!' name a non-key; any other line is
// a key followed by its conversions, e.g. "A_B %d %s" gives formats["A_B"] = {"%d", "%s"} and
// prefix "A". An unreadable file leaves the list empty.
KeyList readKeyList()
{
    KeyList list;
    std::string contents;
    readFile(sourceRoot() + "/Resources/localization/keys.txt", contents);
    std::istringstream lines(contents);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '!') {
            list.notKeys.insert(line.substr(1));
            continue;
        }
        std::istringstream words(line);
        std::string key, conversion;
        words >> key;
        // operator[] adds the key even when no conversions follow, so plain texts are listed with
        // an empty conversion list.
        auto& conversions = list.formats[key];
        while (words >> conversion)
            conversions.push_back(conversion);
        // A key without an underscore gives npos from find, so the whole key becomes its prefix.
        list.prefixes.insert(key.substr(0, key.find('_')));
    }
    return list;
}

// A parsed localization file: its members in file order.
struct Texts {
    std::string error;
    std::vector<std::pair<std::string, std::string>> members;
    std::map<std::string, std::string> byKey;
};

Texts readTexts(const std::string& language)
{
    Texts texts;
    std::string json;
    if (!readFile(sourceRoot() + "/Resources/localization/" + language + ".json", json)) {
        texts.error = "cannot read the file";
        return texts;
    }
    rapidjson::Document doc;
    doc.Parse(json.c_str(), json.size());
    if (doc.HasParseError()) {
        texts.error = std::string(rapidjson::GetParseError_En(doc.GetParseError())) + " at offset "
                      + std::to_string(doc.GetErrorOffset());
        return texts;
    }
    if (!doc.IsObject()) {
        texts.error = "the root is not an object";
        return texts;
    }
    // Stops at the first member whose value is not a string, leaving error set and the member
    // lists partial.
    for (const auto& member : doc.GetObject()) {
        const std::string key(member.name.GetString(), member.name.GetStringLength());
        if (!member.value.IsString()) {
            texts.error = key + " is not a string";
            return texts;
        }
        const std::string text(member.value.GetString(), member.value.GetStringLength());
        texts.members.emplace_back(key, text);
        texts.byKey.emplace(key, text);
    }
    return texts;
}

// Quoted literals of the code that name localization keys: upper-case words
// joined by underscores whose first word starts a key of the canonical list.
std::set<std::string> keyLiteralsInCode(const KeyList& list)
{
    // At least two words joined by underscores, e.g. "MENU_BAR" matches while "MENU" and
    // "Menu_Bar" do not.
    static const std::regex keyShape("[A-Z][A-Z0-9]*(_[A-Z0-9]+)+");
    std::set<std::string> keys;
    for (const Literal& literal : codeLiterals({"Classes", "platform"})) {
        if (!std::regex_match(literal.text, keyShape) || list.notKeys.count(literal.text))
            continue;
        // A key-shaped literal counts only if its first word begins some canonical key, e.g.
        // "SSID_GRADE_A" through the prefix "SSID"; other constant-like literals are ignored.
        if (list.prefixes.count(literal.text.substr(0, literal.text.find('_'))))
            keys.insert(literal.text);
    }
    return keys;
}

class LocalizationFiles : public ::testing::TestWithParam<const char*> {};

TEST_P(LocalizationFiles, AreOneObjectOfUniqueStringMembers)
{
    const Texts texts = readTexts(GetParam());
    ASSERT_EQ(texts.error, "");
    EXPECT_EQ(texts.members.size(), texts.byKey.size()) << "a key appears twice (only the first would be used)";
    std::vector<char32_t> codePoints;
    for (const auto& [key, text] : texts.members) {
        EXPECT_FALSE(text.empty()) << key;
        EXPECT_TRUE(decodeUtf8(text, codePoints)) << key << " is not valid UTF-8";
    }
}

TEST_P(LocalizationFiles, HoldExactlyTheCanonicalKeysAndEveryKeyOfTheCode)
{
    const KeyList list = readKeyList();
    ASSERT_GT(list.formats.size(), 400u);
    const Texts texts = readTexts(GetParam());
    ASSERT_EQ(texts.error, "");
    for (const auto& [key, conversions] : list.formats)
        EXPECT_EQ(texts.byKey.count(key), 1u) << GetParam() << ".json lacks " << key;
    for (const auto& [key, text] : texts.byKey)
        EXPECT_EQ(list.formats.count(key), 1u) << key << " is not in keys.txt";
    for (const std::string& key : keyLiteralsInCode(list))
        EXPECT_EQ(texts.byKey.count(key), 1u) << "the code uses " << key << ", missing from " << GetParam() << ".json";
}

TEST_P(LocalizationFiles, FormatTextsCarryExactlyTheConversionsTheCodePasses)
{
    const KeyList list = readKeyList();
    const Texts texts = readTexts(GetParam());
    ASSERT_EQ(texts.error, "");
    size_t formats = 0;
    for (const auto& [key, expected] : list.formats) {
        // Plain texts are skipped, and so are keys absent from this file, which the key test
        // already reports.
        if (expected.empty() || !texts.byKey.count(key))
            continue;
        ++formats;
        EXPECT_EQ(formatConversions(texts.byKey.at(key)), expected) << key << ": \"" << texts.byKey.at(key) << "\"";
    }
    // Pins the number of format keys, so a format added to or dropped from keys.txt without a
    // matching text fails here.
    EXPECT_EQ(formats, 60u);
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, LocalizationFiles, ::testing::Values("en", "jp"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST(LocalizationChecker, ClassifiesPrintfConversions)
{
    // As these cases show, integer conversions with any flags, width or hh length collapse to
    // "%d", "%%" yields nothing, other conversions are kept as written, and a trailing lone "%" is
    // returned as "%".
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"Networks: %d  Total Scans: %d", {"%d", "%d"}},
        {"%s %02x:%02X:%u:%i:%hhx:%c", {"%s", "%d", "%d", "%d", "%d", "%d", "%d"}},
        {"100%% sure, %-10s", {"%s"}},
        {"%ld and %5.2f and %*d and %ls", {"%ld", "%5.2f", "%*d", "%ls"}},
        {"dangling %", {"%"}},
        {"no conversions", {}},
    };
    for (const auto& [format, expected] : cases)
        EXPECT_EQ(formatConversions(format), expected) << format;
}

TEST(LocalizationChecker, FindsLiteralsOutsideCommentsAndCharacterLiterals)
{
    // Covers literals inside comments, a quote inside a character literal, a digit separator, an
    // escaped quote, a raw string and a u8 prefix.
    const std::string source = "// \"IN_LINE_COMMENT\"\n"
                               "/* \"IN_BLOCK_COMMENT\" */ auto a = localizedString(\"ALERTVIEW_OK\");\n"
                               "char q = '\"'; int n = 1'000; auto b = \"esc\\\"aped\";\n"
                               "auto c = R\"x(raw \"SSID_GRADE_A\")x\"; auto d = u8\"MENU_BAR_LIVE_TEXT\";\n";
    // Escapes are returned as written, and a raw string is returned without its delimiters.
    EXPECT_EQ(stringLiterals(source),
              (std::vector<std::string>{"ALERTVIEW_OK", "esc\\\"aped", "raw \"SSID_GRADE_A\"", "MENU_BAR_LIVE_TEXT"}));
}

} // namespace
