#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "cocos2d.h"

using namespace cocos2d;

namespace {

class UserDefaultTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UserDefault::destroyInstance();
        std::remove(UserDefault::getXMLFilePath().c_str());
    }
    void TearDown() override { UserDefault::destroyInstance(); }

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
