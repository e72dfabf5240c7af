#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <iconv.h>
#include <sys/stat.h>
#include <tinyxml2.h>
#include <unistd.h>

#include "cocos2d.h"

using namespace cocos2d;

namespace {

namespace fs = std::filesystem;

class UserDefaultTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UserDefault::destroyInstance();
        std::error_code error;
        fs::remove_all(UserDefault::getXMLFilePath(), error);
    }
    void TearDown() override
    {
        UserDefault::destroyInstance();
        std::error_code error;
        fs::remove_all(UserDefault::getXMLFilePath(), error);
    }

    // Drops the instance so the next read comes from the file.
    UserDefault* reopen()
    {
        UserDefault::destroyInstance();
        return UserDefault::getInstance();
    }

    void writeFile(const std::string& text)
    {
        std::ofstream(UserDefault::getXMLFilePath(), std::ios::binary) << text;
    }

    // The files beside the store's whose names begin as its name does, but
    // for the store itself.
    static std::vector<std::string> besideTheFile()
    {
        const fs::path file = UserDefault::getXMLFilePath();
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(file.parent_path()))
            if (entry.path() != file && entry.path().filename().string().rfind(file.filename().string(), 0) == 0)
                names.push_back(entry.path().filename().string());
        return names;
    }
};

Data bytes(const std::string& text)
{
    Data data;
    data.copy(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    return data;
}

std::string text(const Data& data)
{
    return data.isNull() ? std::string() : std::string(reinterpret_cast<const char*>(data.getBytes()), data.getSize());
}

std::string fileText(const std::string& path = UserDefault::getXMLFilePath())
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Why `text` is not a well-formed XML document ("" when it is): it must be
// UTF-8 throughout (as the C library's converter reads it), hold only
// characters XML 1.0 allows, and parse.
std::string xmlFault(const std::string& text)
{
    std::vector<char32_t> characters(text.size() + 1);
    iconv_t converter = iconv_open("UTF-32LE", "UTF-8");
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char* out = reinterpret_cast<char*>(characters.data());
    std::size_t outLeft = characters.size() * sizeof(char32_t);
    const bool converted = iconv(converter, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1);
    iconv_close(converter);
    if (!converted || inLeft != 0)
        return "not UTF-8 at byte " + std::to_string(text.size() - inLeft);
    characters.resize(characters.size() - outLeft / sizeof(char32_t));
    for (char32_t c : characters) {
        const bool allowed = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
                             (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
        if (!allowed)
            return "character U+" + std::to_string(static_cast<uint32_t>(c)) + " is not allowed";
    }
    tinyxml2::XMLDocument document;
    if (document.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS)
        return document.ErrorStr();
    return "";
}

} // namespace

TEST_F(UserDefaultTest, TypedValuesRoundTripThroughTheFile)
{
    EXPECT_FALSE(UserDefault::isXMLFileExist());
    UserDefault* store = UserDefault::getInstance();
    EXPECT_TRUE(UserDefault::isXMLFileExist());
    store->setIntegerForKey("config0.version", 11);
    store->setIntegerForKey("config0.negative", -2147483647 - 1);
    store->setBoolForKey("referenceHistory.isValid", true);
    store->setFloatForKey("config1.level", -87.25f);
    store->setDoubleForKey("timestamp", 1712345678901.5);
    store->setStringForKey("account_name", "Café <&> \"quoted\" 'single'\n  two lines  ");
    store->setStringForKey("control", std::string("a\rb\x01" "c", 5));
    store->flush();

    store = reopen();
    EXPECT_EQ(store->getIntegerForKey("config0.version", -1), 11);
    EXPECT_EQ(store->getIntegerForKey("config0.negative", 0), -2147483647 - 1);
    EXPECT_TRUE(store->getBoolForKey("referenceHistory.isValid", false));
    EXPECT_FLOAT_EQ(store->getFloatForKey("config1.level", 0.0f), -87.25f);
    EXPECT_DOUBLE_EQ(store->getDoubleForKey("timestamp", 0.0), 1712345678901.5);
    EXPECT_EQ(store->getStringForKey("account_name", ""), "Café <&> \"quoted\" 'single'\n  two lines  ");
    EXPECT_EQ(store->getStringForKey("control", ""), std::string("a\rb\x01" "c", 5));
}

// Strings from damaged input (invalid UTF-8, characters XML forbids) as
// values and as keys: the file written is well-formed XML, every value
// reads back exactly, and a key reads back with U+FFFD for what XML cannot
// carry.
TEST_F(UserDefaultTest, StringsXmlCannotCarryKeepTheFileWellFormed)
{
    const struct {
        const char* name;
        std::string bytes;
        std::string keyReadBack;
    } cases[] = {
        {"latin-1", "Caf\xE9", "Caf\xEF\xBF\xBD"},
        {"stray continuation", "\x80\xBFok", "\xEF\xBF\xBD\xEF\xBF\xBDok"},
        {"cut short", "ab\xE2\x82", "ab\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"overlong", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"U+FFFE", "\xEF\xBF\xBE", "\xEF\xBF\xBD"},
        {"control", "a\x1B[0m", "a\xEF\xBF\xBD[0m"},
        {"valid text", "Stra\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x93\xA1", ""},
    };
    UserDefault* store = UserDefault::getInstance();
    for (const auto& c : cases) {
        store->setStringForKey((std::string("value.") + c.name).c_str(), c.bytes);
        store->setStringForKey(("key." + c.bytes).c_str(), c.name);
    }
    store->flush();
    const std::string written = fileText();
    EXPECT_EQ(xmlFault(written), "");

    store = reopen();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(store->getStringForKey((std::string("value.") + c.name).c_str(), "?"), c.bytes);
        const std::string key = "key." + (c.keyReadBack.empty() ? c.bytes : c.keyReadBack);
        EXPECT_EQ(store->getStringForKey(key.c_str(), "?"), c.name);
    }
    // Written again unchanged, it stays well-formed.
    store->setIntegerForKey("again", 1);
    store->flush();
    EXPECT_EQ(xmlFault(fileText()), "");
}

// A set changes the value in memory only; the file is written once, by the
// flush (or when the instance goes), however many keys were set.
TEST_F(UserDefaultTest, SetsAreWrittenTogetherByTheFlush)
{
    UserDefault* store = UserDefault::getInstance();
    store->setStringForKey("large", std::string(1 << 20, 'x'));
    store->flush();
    const std::string before = fileText();
    struct stat first {};
    ASSERT_EQ(::stat(UserDefault::getXMLFilePath().c_str(), &first), 0);
    for (int i = 0; i < 50; ++i)
        store->setIntegerForKey(("slot." + std::to_string(i)).c_str(), i);
    store->deleteValueForKey("large");
    EXPECT_EQ(fileText(), before) << "a set wrote the file";
    store->flush();
    struct stat second {};
    ASSERT_EQ(::stat(UserDefault::getXMLFilePath().c_str(), &second), 0);
    EXPECT_NE(second.st_ino, first.st_ino) << "the flush wrote nothing";
    EXPECT_LT(second.st_size, 1 << 20);

    store->setIntegerForKey("late", 7);
    EXPECT_EQ(reopen()->getIntegerForKey("late", -1), 7);
    EXPECT_EQ(UserDefault::getInstance()->getIntegerForKey("slot.49", -1), 49);
}

TEST_F(UserDefaultTest, AbsentKeysGiveTheCallersDefault)
{
    UserDefault* store = UserDefault::getInstance();
    EXPECT_EQ(store->getIntegerForKey("missing", -1), -1);
    EXPECT_TRUE(store->getBoolForKey("missing", true));
    EXPECT_EQ(store->getStringForKey("missing", "fallback"), "fallback");
    EXPECT_DOUBLE_EQ(store->getDoubleForKey("missing", 2.5), 2.5);
    Data fallback = bytes("xyz");
    EXPECT_EQ(text(store->getDataForKey("missing", fallback)), "xyz");
    // A value of another kind does not parse as an integer: default.
    store->setStringForKey("word", "eleven");
    EXPECT_EQ(store->getIntegerForKey("word", -1), -1);
    store->deleteValueForKey("word");
    EXPECT_EQ(store->getStringForKey("word", "gone"), "gone");
}

TEST_F(UserDefaultTest, BinaryValuesRoundTripIncludingEmptyOnes)
{
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(i);
    const std::vector<std::string> values = {all, std::string(616, '\0'), "a", "ab", "abc", ""};
    UserDefault* store = UserDefault::getInstance();
    for (std::size_t i = 0; i < values.size(); ++i)
        store->setDataForKey(("blob" + std::to_string(i)).c_str(), bytes(values[i]));
    store = reopen();
    Data fallback = bytes("default");
    for (std::size_t i = 0; i < values.size(); ++i) {
        Data data = store->getDataForKey(("blob" + std::to_string(i)).c_str(), fallback);
        EXPECT_EQ(data.getSize(), values[i].size()) << i;
        EXPECT_EQ(text(data), values[i]) << i;
    }
}

TEST_F(UserDefaultTest, EmptyOrCorruptFileStartsEmptyAndIsReplacedWhole)
{
    for (const std::string& contents : {std::string(), std::string("<userDefaultRoot><entry key=\"a\">1</entr"),
                                        std::string("\x89PNG garbage")}) {
        UserDefault::destroyInstance();
        writeFile(contents);
        EXPECT_TRUE(UserDefault::isXMLFileExist());
        EXPECT_TRUE(FileUtils::getInstance()->getDataFromFile(UserDefault::getXMLFilePath()).isNull() ==
                    contents.empty());
        UserDefault* store = UserDefault::getInstance();
        EXPECT_EQ(store->getIntegerForKey("a", -1), -1);
        store->setIntegerForKey("b", 2);
        EXPECT_EQ(reopen()->getIntegerForKey("b", -1), 2);
    }
    EXPECT_FALSE(FileUtils::getInstance()->isFileExist(UserDefault::getXMLFilePath() + ".tmp"));
}

TEST_F(UserDefaultTest, ThreadsWritingAtOnceLoseNothing)
{
    UserDefault* store = UserDefault::getInstance();
    auto writer = [store](const std::string& prefix) {
        for (int i = 0; i < 100; ++i) {
            store->setIntegerForKey((prefix + std::to_string(i)).c_str(), i);
            store->getIntegerForKey((prefix + "0").c_str(), -1);
        }
        store->flush();
    };
    std::thread first(writer, "main.");
    std::thread second(writer, "io.");
    std::thread third([store] {
        for (int i = 0; i < 50; ++i)
            store->setDataForKey("analyticsPacket", bytes(std::string(static_cast<std::size_t>(i), 'x')));
    });
    first.join();
    second.join();
    third.join();
    store = reopen();
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(store->getIntegerForKey(("main." + std::to_string(i)).c_str(), -1), i);
        EXPECT_EQ(store->getIntegerForKey(("io." + std::to_string(i)).c_str(), -1), i);
    }
    EXPECT_EQ(store->getDataForKey("analyticsPacket").getSize(), 49u);
}

TEST_F(UserDefaultTest, FileLivesInTheWritablePath)
{
    EXPECT_EQ(UserDefault::getXMLFilePath(), FileUtils::getInstance()->getWritablePath() + "UserDefault.xml");
}

// Writes go through a fresh temporary: a link under the old fixed name or
// under a name of the new pattern is never written through, and a
// temporary that a program ended midway left is removed when the store is
// opened.
TEST_F(UserDefaultTest, WritesNeitherFollowALinkNorLeaveATemporary)
{
    const fs::path folder = fs::path(UserDefault::getXMLFilePath()).parent_path();
    const fs::path target = folder / "elsewhere.txt";
    std::ofstream(target) << "the user's";
    fs::create_symlink(target, folder / "UserDefault.xml.tmp");
    fs::create_symlink(target, folder / "UserDefault.xml.tmp-AbC123");
    std::ofstream(folder / "UserDefault.xml.tmp-Left01") << "left over";
    std::ofstream(folder / "UserDefault.xml.tmp-Left0") << "not the store's";

    UserDefault* store = UserDefault::getInstance();
    EXPECT_FALSE(fs::exists(folder / "UserDefault.xml.tmp-Left01"));
    EXPECT_TRUE(fs::exists(folder / "UserDefault.xml.tmp-Left0"));
    for (int i = 0; i < 20; ++i) {
        store->setIntegerForKey("write", i);
        store->flush();
    }
    EXPECT_EQ(fileText(target.string()), "the user's");
    EXPECT_TRUE(fs::is_symlink(folder / "UserDefault.xml.tmp"));
    EXPECT_EQ(reopen()->getIntegerForKey("write", -1), 19);
    EXPECT_TRUE(fs::is_symlink(folder / "UserDefault.xml.tmp-AbC123"));
    EXPECT_EQ(besideTheFile().size(), 3u) << "a temporary stayed behind";
    fs::remove(folder / "UserDefault.xml.tmp-Left0");
    for (const std::string& name : besideTheFile())
        fs::remove(folder / name);
    fs::remove(target);
}
