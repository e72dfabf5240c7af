// The localized text table.
#include <gtest/gtest.h>

#include <cstdlib>

#include "Localization.h"
#include "TestScratch.h"
#include "cocos2d.h"
#include "support/CoreTestSupport.h"
#include "support/IdleApplication.h"

namespace {

// Each lookup must match a whole key whose value is a string; anything else returns the key
// itself.
TEST(Localization, LooksUpKeysAndFallsBackToTheKey)
{
    // The text repeats "DUP" and gives "NUMBER" a number, so this checks that the first of two
    // duplicate keys wins and that a value that is not a string falls back to the key.
    const Localization table(R"({"ALERTVIEW_OK": "OK", "DUP": "first", "DUP": "second", "NUMBER": 5})");
    EXPECT_EQ(table.parseError(), 0);
    EXPECT_EQ(table.getString("ALERTVIEW_OK"), "OK");
    EXPECT_EQ(table.getString("DUP"), "first");
    EXPECT_EQ(table.getString("MISSING_KEY"), "MISSING_KEY");
    EXPECT_EQ(table.getString("ALERTVIEW_O"), "ALERTVIEW_O");
    EXPECT_EQ(table.getString("NUMBER"), "NUMBER");
}

TEST(Localization, TrailingBytesAfterTheLastBraceAreIgnored)
{
    // The braces sit between leading whitespace and trailing bytes that include a NUL, so the
    // string is built with an explicit length.
    const char raw[] = "\n\t {\"A\": \"\xE3\x81\x82\"}\n\x00\x1A garbage x";
    // The size minus one drops only the literal's own terminator, which keeps the embedded NUL and
    // everything after it in the text.
    const Localization table(std::string(raw, sizeof(raw) - 1));
    EXPECT_EQ(table.getString("A"), "\xE3\x81\x82");
}

TEST(Localization, MalformedOrEmptyFilesGiveTheKeys)
{
    // Empty text, text with no braces, a key with no value, and an array at the top level each
    // give a table in which every lookup returns its key.
    for (const char* text : {"", "no braces", "{\"A\": }", "[\"A\"]"}) {
        const Localization table(text);
        EXPECT_EQ(table.getString("A"), "A") << text;
    }
}

TEST(Localization, JapaneseLocaleLoadsTheJapaneseFile)
{
    const std::string root = testsupport::scratchPath("resources/");
    writeTextFile(root + "localization/en.json", R"({"HELLO": "Hello"})");
    // The Japanese file has text after its closing brace, which loading has to ignore.
    writeTextFile(root + "localization/jp.json", "{\"HELLO\": \"\xE3\x81\x93\xE3\x82\x93\"} trailing");
    cocos2d::FileUtils::getInstance()->setSearchPaths({root});
    // The locale variables are removed so that LANG alone decides the language.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("LANG", "ja_JP.UTF-8", 1);

    IdleApplication app; // the application whose language is asked
    EXPECT_EQ(localizedString("HELLO"), "\xE3\x81\x93\xE3\x82\x93");
    EXPECT_EQ(localizedString("NOT_THERE"), "NOT_THERE");
    EXPECT_EQ(Localization::fileForLanguage(cocos2d::LanguageType::ENGLISH), "localization/en.json");
    // A language without its own file gets the English file.
    EXPECT_EQ(Localization::fileForLanguage(cocos2d::LanguageType::GERMAN), "localization/en.json");
}

} // namespace
