#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <tinyxml2.h>
#include <unistd.h>

#include "BytesRead.h"
#include "CoarseClockFolder.h"
#include "FileSyncs.h"
#include "HandEdit.h"
#include "TestScratch.h"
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
        UserDefault::setProblemReport([this](const std::string& sentence) { reports.push_back(sentence); });
    }
    void TearDown() override
    {
        UserDefault::destroyInstance();
        UserDefault::setProblemReport(nullptr);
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

    // No store open, no file, nothing beside it, nothing said yet.
    void startAfresh()
    {
        UserDefault::destroyInstance();
        const fs::path file = UserDefault::getXMLFilePath();
        fs::remove(file);
        for (const std::string& name : besideTheFile())
            fs::remove(file.parent_path() / name);
        reports.clear();
    }
    // A store opened afresh on no file.
    UserDefault* freshStore()
    {
        startAfresh();
        return UserDefault::getInstance();
    }

    std::vector<std::string> reports;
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

// A damaged file is never lost: it is renamed beside the store under a name
// that says so, with the local time, before anything is written; the
// entries that are whole in it are kept, and one sentence names both files
// and the reason.
TEST_F(UserDefaultTest, ADamagedFileIsSetAsideWithTheEntriesThatCouldBeRead)
{
    UserDefault* store = UserDefault::getInstance();
    store->setStringForKey("UUID", "0123456789abcdef0123456789abcdef");
    store->setIntegerForKey("config0.graticule", 17);
    store->setDataForKey("config0.cursors", bytes(std::string(52, '\x05')));
    store->setIntegerForKey("config1.graticule", 23);
    store->setIntegerForKey("config1.version", 7);
    store->flush();
    UserDefault::destroyInstance();
    const std::string whole = fileText();
    const std::size_t cut = whole.find("config1.version");
    ASSERT_NE(cut, std::string::npos);

    const struct {
        const char* name;
        std::string contents;
        std::vector<std::string> kept;
        const char* reason;
    } cases[] = {
        {"cut short", whole.substr(0, cut + 5), {"UUID", "config0.graticule", "config0.cursors", "config1.graticule"},
         "damaged at line"},
        {"a byte flipped in an entry", std::string(whole).replace(whole.find("config0.graticule") - 2, 1, "\x01"),
         {"UUID", "config0.cursors", "config1.graticule", "config1.version"}, "damaged at line"},
        {"an encoded value that is no base64",
         std::string(whole).insert(whole.find("</userDefaultRoot>"),
                                   "<entry key=\"config1.name\" base64=\"true\">no base64!</entry>"),
         {"UUID", "config0.graticule", "config0.cursors", "config1.graticule", "config1.version"},
         "the value for \"config1.name\" is not base64"},
        {"garbage", "\x89PNG\r\n\x1A\n garbage", {}, "damaged at line"},
        {"another document", "<?xml version=\"1.0\"?><svg/>", {}, "holds no settings"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UserDefault::destroyInstance();
        for (const std::string& name : besideTheFile())
            fs::remove(fs::path(UserDefault::getXMLFilePath()).parent_path() / name);
        writeFile(c.contents);
        reports.clear();

        store = UserDefault::getInstance();
        const std::vector<std::string> beside = besideTheFile();
        ASSERT_EQ(beside.size(), 1u);
        EXPECT_TRUE(std::regex_match(beside[0], std::regex(R"(UserDefault\.xml\.damaged-\d{8}-\d{6})"))) << beside[0];
        const std::string aside = (fs::path(UserDefault::getXMLFilePath()).parent_path() / beside[0]).string();
        EXPECT_EQ(fileText(aside), c.contents);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_NE(reports[0].find(UserDefault::getXMLFilePath()), std::string::npos) << reports[0];
        EXPECT_NE(reports[0].find(aside), std::string::npos) << reports[0];
        EXPECT_NE(reports[0].find(c.reason), std::string::npos) << reports[0];

        // What was kept is on disk already, in a file that parses.
        EXPECT_EQ(xmlFault(fileText()), "");
        store = reopen();
        for (const char* key : {"UUID", "config0.graticule", "config0.cursors", "config1.graticule", "config1.version"}) {
            const bool kept = std::find(c.kept.begin(), c.kept.end(), key) != c.kept.end();
            EXPECT_EQ(store->getStringForKey(key, "absent") != "absent", kept) << key;
        }
        if (!c.kept.empty()) {
            EXPECT_EQ(text(store->getDataForKey("config0.cursors")), std::string(52, '\x05'));
        }
    }
}

// A file that reads well but holds a binary value that is no base64 (an
// edited file; a second entry of a key that wins over the first): the
// value gives the caller's default, and the first read of such a value
// says so, naming the file and the key, and sets a copy of the file aside
// before a write drops the value. The other values are read as stored;
// later reads say nothing more.
TEST_F(UserDefaultTest, AValueThatIsNoBase64IsSaidOnceAndACopyOfTheFileSetAside)
{
    UserDefault* store = UserDefault::getInstance();
    store->setIntegerForKey("config0.graticule", 17);
    store->setDataForKey("config0.common_settings", bytes("twelve bytes"));
    store->setDataForKey("config0.cursors", bytes(std::string(52, '\x05')));
    store->flush();
    UserDefault::destroyInstance();
    const std::string edited =
        std::string(fileText()).insert(fileText().find("</userDefaultRoot>"),
                                       "<entry key=\"config0.common_settings\">not base64!</entry>\n"
                                       "<entry key=\"config1.cursors\">@@@@</entry>\n");
    writeFile(edited);

    store = UserDefault::getInstance();
    EXPECT_TRUE(reports.empty()) << "the file reads well";
    EXPECT_TRUE(besideTheFile().empty());
    EXPECT_EQ(text(store->getDataForKey("config0.common_settings", bytes("default"))), "default");
    const std::vector<std::string> beside = besideTheFile();
    ASSERT_EQ(beside.size(), 1u) << (reports.empty() ? "nothing said" : reports[0]);
    EXPECT_TRUE(std::regex_match(beside[0], std::regex(R"(UserDefault\.xml\.damaged-\d{8}-\d{6})"))) << beside[0];
    const std::string copy = (fs::path(UserDefault::getXMLFilePath()).parent_path() / beside[0]).string();
    EXPECT_EQ(fileText(copy), edited);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "the settings file " + UserDefault::getXMLFilePath() +
                              " holds a value for \"config0.common_settings\" that cannot be read (it is not base64): "
                              "that setting is not taken from it, and a copy of the file was set aside as " +
                              copy);

    // Said once: again, or another such value.
    EXPECT_TRUE(store->getDataForKey("config0.common_settings").isNull());
    EXPECT_TRUE(store->getDataForKey("config1.cursors").isNull());
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(besideTheFile().size(), 1u);
    EXPECT_EQ(store->getIntegerForKey("config0.graticule", -1), 17);
    EXPECT_EQ(text(store->getDataForKey("config0.cursors")), std::string(52, '\x05'));

    // The value written anew replaces it in the file; the copy keeps it.
    store->setDataForKey("config0.common_settings", bytes("new settings"));
    store->flush();
    EXPECT_EQ(fileText().find("not base64!"), std::string::npos);
    EXPECT_EQ(fileText(copy), edited);
    fs::remove(copy);
}

// What another hand does to the file after the store read or wrote it:
// an edit in place of the same size with its modification time put back,
// an editor's new file renamed over it, edits right after the store read
// it; and what loses nothing: a touch, a change of mode, the same bytes
// written again, the file removed. The next write sets a changed file
// aside whole under a name that says so, says so once, and writes; the
// store's own writes, one after another, are never taken for a change.
TEST_F(UserDefaultTest, AFileChangedOnDiskIsSetAsideWholeBeforeTheNextWrite)
{
    const std::string path = UserDefault::getXMLFilePath();
    auto editInPlace = [&path] { ASSERT_NE(testsupport::editInPlaceKeepingItsTimes(path, ">11<", ">12<"), ""); };
    const struct {
        const char* name;
        bool afterRead; // changed right after the store read the file
        std::function<void()> change;
        bool kept;
    } cases[] = {
        {"edited in place, its time put back", false, editInPlace, true},
        {"edited in place after it was read", true, editInPlace, true},
        {"an editor's new file renamed over it", false,
         [&path] {
             std::ofstream(path + ".edit", std::ios::binary) << "<?xml version=\"1.0\"?>\n<userDefaultRoot/>\n";
             fs::rename(path + ".edit", path);
         },
         true},
        {"touched", false, [&path] { ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), nullptr, 0), 0); }, false},
        {"its mode changed", true, [&path] { fs::permissions(path, fs::perms::group_read, fs::perm_options::add); },
         false},
        {"the same bytes written again", false,
         [&path] {
             const std::string text = fileText();
             std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
         },
         false},
        {"removed", false, [&path] { fs::remove(path); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UserDefault* store = freshStore();
        store->setIntegerForKey("a", 11);
        store->flush();
        if (c.afterRead)
            store = reopen();
        // The store's own writes, one renamed over the other.
        store->setIntegerForKey("b", 2);
        store->flush();
        if (c.afterRead)
            store = reopen();
        ASSERT_NO_FATAL_FAILURE(c.change());
        const std::string changed = fileText();

        store->setIntegerForKey("c", 3);
        store->flush();
        EXPECT_EQ(store->getIntegerForKey("c"), 3);
        EXPECT_NE(fileText().find("<entry key=\"c\">3</entry>"), std::string::npos) << fileText();
        EXPECT_NE(fileText().find("<entry key=\"a\">11</entry>"), std::string::npos) << fileText();
        const std::vector<std::string> beside = besideTheFile();
        if (!c.kept) {
            EXPECT_EQ(beside, std::vector<std::string>());
            EXPECT_EQ(reports, std::vector<std::string>());
            continue;
        }
        ASSERT_EQ(beside.size(), 1u);
        EXPECT_TRUE(std::regex_match(beside[0], std::regex(R"(UserDefault\.xml\.changed-\d{8}-\d{6})"))) << beside[0];
        const std::string aside = (fs::path(path).parent_path() / beside[0]).string();
        EXPECT_EQ(fileText(aside), changed);
        EXPECT_EQ(reports, std::vector<std::string>{"the settings file " + path +
                                                    " was changed on disk since the program read or wrote it: it "
                                                    "was set aside as " +
                                                    aside + " and the program's settings are written in its place"});
        // Once: the next write is of a file the store wrote.
        store->setIntegerForKey("d", 4);
        store->flush();
        EXPECT_EQ(besideTheFile().size(), 1u);
        EXPECT_EQ(reports.size(), 1u);
    }
}

// An empty file holds nothing to keep, and a file that reads well is not
// touched: neither is set aside, and nothing is said.
TEST_F(UserDefaultTest, OnlyAFileThatHoldsSomethingUnreadableIsSetAside)
{
    writeFile("");
    UserDefault::getInstance()->setIntegerForKey("a", 1);
    UserDefault* store = reopen();
    EXPECT_EQ(store->getIntegerForKey("a", -1), 1);
    reopen();
    EXPECT_TRUE(besideTheFile().empty());
    EXPECT_TRUE(reports.empty());
}

// A folder where the file should be: every write fails, which is said
// once, and again after a write has gone through.
TEST_F(UserDefaultTest, AFolderInPlaceOfTheFileIsReportedOnce)
{
    ASSERT_TRUE(fs::create_directory(UserDefault::getXMLFilePath()));
    UserDefault* store = UserDefault::getInstance();
    for (int i = 0; i < 3; ++i) {
        store->setIntegerForKey("tries", i);
        store->flush();
    }
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("cannot save the settings to " + UserDefault::getXMLFilePath()), std::string::npos)
        << reports[0];
    EXPECT_TRUE(besideTheFile().empty()) << "a temporary stayed behind";

    fs::remove(UserDefault::getXMLFilePath());
    store->flush();
    EXPECT_NE(fileText().find("tries"), std::string::npos);
    fs::remove(UserDefault::getXMLFilePath());
    ASSERT_TRUE(fs::create_directory(UserDefault::getXMLFilePath()));
    store->setIntegerForKey("tries", 3);
    store->flush();
    EXPECT_EQ(reports.size(), 2u);
}

// A flush is on the disk when it returns: the new file is synced under its
// temporary name, takes the file's name, and only then is the folder
// synced, which makes the rename outlive a power cut. A folder that cannot
// be synced (a failing disk) is said once, as what it is: the file holds
// the settings (a start reads them from it) but the folder may not have
// them yet; the next flush writes the file again. A power cut cannot be
// made in a test: the order of the calls is seen at the system's sync.
TEST_F(UserDefaultTest, AFlushIsOnTheDiskWhenItReturns)
{
    UserDefault* store = UserDefault::getInstance();
    const std::string path = UserDefault::getXMLFilePath();
    const std::string folder = fs::path(path).parent_path().string();
    int folderSync = EIO;
    std::vector<std::string> calls;
    testsupport::FileSyncs syncs([&](const std::string& synced) {
        if (synced == folder) {
            calls.push_back(std::string("the folder, the file ") +
                            (fileText().find("written") != std::string::npos ? "new" : "old"));
            return folderSync;
        }
        if (synced.rfind(path + ".tmp-", 0) == 0)
            calls.push_back("the temporary");
        return 0;
    });
    const std::vector<std::string> order = {"the temporary", "the folder, the file new"};

    store->setStringForKey("state", "written");
    store->flush();
    EXPECT_EQ(calls, order);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "the settings were written to " + path + " but its folder could not be synced (" +
                              std::strerror(EIO) +
                              "): the next start reads them from it, unless the power fails before the system has "
                              "written the folder out; the next save writes them again and syncs the folder");
    store->flush();
    EXPECT_EQ(reports.size(), 1u) << "said again";
    {
        // What the next start reads: the file, whole, with the settings.
        tinyxml2::XMLDocument document;
        const std::string onDisk = fileText();
        ASSERT_EQ(document.Parse(onDisk.data(), onDisk.size()), tinyxml2::XML_SUCCESS);
        EXPECT_NE(onDisk.find("<entry key=\"state\">written</entry>"), std::string::npos) << onDisk;
    }

    calls.clear();
    folderSync = 0;
    store->flush();
    EXPECT_EQ(calls, order) << "not written again";
    calls.clear();
    store->flush();
    EXPECT_TRUE(calls.empty()) << "written again with nothing new";
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_TRUE(besideTheFile().empty()) << "a temporary stayed behind";
}

// While writes are held (as a start holds them), neither the opening of a
// store on no file nor its flushes write or sync anything: the first flush
// after the hold writes all of it at once, and a store dropped while they
// are held writes what it holds all the same.
TEST_F(UserDefaultTest, HeldWritesWaitForTheFirstFlushAfterTheHold)
{
    const std::string path = UserDefault::getXMLFilePath();
    int syncs = 0;
    testsupport::FileSyncs seen([&](const std::string&) {
        ++syncs;
        return 0;
    });
    startAfresh();
    struct Release {
        ~Release() { UserDefault::holdWrites(false); }
    } release;
    UserDefault::holdWrites(true);
    UserDefault* store = UserDefault::getInstance();
    for (int i = 0; i < 7; ++i) {
        store->setIntegerForKey("start", i);
        store->flush();
    }
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(syncs, 0);
    UserDefault::holdWrites(false);
    store->flush();
    EXPECT_EQ(syncs, 2) << "the temporary and the folder, once";
    EXPECT_NE(fileText().find("<entry key=\"start\">6</entry>"), std::string::npos);

    UserDefault::holdWrites(true);
    store->setIntegerForKey("dropped", 1);
    store->flush();
    UserDefault::destroyInstance();
    UserDefault::holdWrites(false);
    EXPECT_NE(fileText().find("<entry key=\"dropped\">1</entry>"), std::string::npos);
    EXPECT_TRUE(reports.empty());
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
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(fs::is_symlink(folder / "UserDefault.xml.tmp-AbC123"));
    EXPECT_EQ(besideTheFile().size(), 3u) << "a temporary stayed behind";
    fs::remove(folder / "UserDefault.xml.tmp-Left0");
    for (const std::string& name : besideTheFile())
        fs::remove(folder / name);
    fs::remove(target);
}

namespace {

// A sparse file of `size` bytes at `path`: no room taken, nothing in it.
void makeSparseFile(const std::string& path, long long size)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc);
    fs::resize_file(path, static_cast<std::uintmax_t>(size));
}

} // namespace

// A file far larger than any the store writes, found at the start or put in
// place of the store's file while it runs, is set aside by its size alone,
// unread: as a damaged file at the start (renamed), as a changed one at the
// next write (a second link to it, not a copy). The start goes on with the
// default settings, and the write is made.
TEST_F(UserDefaultTest, AFileFarLargerThanAnyTheStoreWritesIsSetAsideUnread)
{
    const std::string path = UserDefault::getXMLFilePath();
    const long long huge = 8LL * UserDefault::kLargestFileBytes;
    const struct {
        const char* name;
        bool atStart;
        const char* infix;
        std::string said;
    } cases[] = {
        {"at the start", true, "damaged",
         "cannot be used (it holds " + std::to_string(huge) +
             " bytes, more than the 16 MB the program reads from a settings file)"},
        {"at a write", false, "changed", "was changed on disk since the program read or wrote it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UserDefault* store = freshStore();
        store->setIntegerForKey("a", 1);
        store->flush();
        if (c.atStart)
            UserDefault::destroyInstance();
        makeSparseFile(path, huge);
        struct stat big {};
        ASSERT_EQ(::stat(path.c_str(), &big), 0);
        reports.clear();

        const long long readBefore = testsupport::bytesReadBy();
        store = UserDefault::getInstance();
        store->setIntegerForKey("b", 2);
        store->flush();
        EXPECT_LT(testsupport::bytesReadBy() - readBefore, 1024 * 1024) << "the large file was read";

        const std::vector<std::string> beside = besideTheFile();
        ASSERT_EQ(beside.size(), 1u);
        EXPECT_TRUE(std::regex_match(beside[0], std::regex(std::string(R"(UserDefault\.xml\.)") + c.infix +
                                                            R"(-\d{8}-\d{6})")))
            << beside[0];
        struct stat aside {};
        ASSERT_EQ(::stat((fs::path(path).parent_path() / beside[0]).c_str(), &aside), 0);
        EXPECT_EQ(aside.st_ino, big.st_ino) << "not the file itself";
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_NE(reports[0].find(c.said), std::string::npos) << reports[0];
        EXPECT_EQ(store->getIntegerForKey("a", -1), c.atStart ? -1 : 1);
        EXPECT_NE(fileText().find("<entry key=\"b\">2</entry>"), std::string::npos);
        UserDefault::destroyInstance();
        fs::remove((fs::path(path).parent_path() / beside[0]));
    }
}

// The bound itself: a file of the largest size read is read, and one byte
// more sets it aside unread. The store never writes a file it would refuse
// to read back: a write that would pass the bound is not made and says so
// once, the file on disk staying as it was; once the store is back within
// the bound, it is written.
TEST_F(UserDefaultTest, NoFileOfTheStoresOwnIsRefusedAndNoLargerOneRead)
{
    const std::string head = "<?xml version=\"1.0\"?>\n<userDefaultRoot><entry key=\"big\">";
    const std::string tail = "</entry></userDefaultRoot>";
    const std::string value(UserDefault::kLargestFileBytes - head.size() - tail.size(), 'x');
    for (const bool oneByteMore : {false, true}) {
        SCOPED_TRACE(oneByteMore ? "one byte more" : "the largest read");
        startAfresh();
        writeFile(head + value + tail + (oneByteMore ? "\n" : ""));
        const long long readBefore = testsupport::bytesReadBy();
        UserDefault* store = UserDefault::getInstance();
        EXPECT_EQ(testsupport::bytesReadBy() - readBefore < 1024 * 1024, oneByteMore);
        EXPECT_EQ(store->getStringForKey("big").size(), oneByteMore ? 0u : value.size());
        EXPECT_EQ(besideTheFile().size(), oneByteMore ? 1u : 0u);
        EXPECT_EQ(reports.size(), oneByteMore ? 1u : 0u);
    }

    UserDefault* store = freshStore();
    store->setIntegerForKey("a", 1);
    store->flush();
    store->setStringForKey("big", value + "xxxxxxxxxxxxxxxxxxxxxx");
    for (int i = 0; i < 2; ++i)
        store->flush();
    EXPECT_LT(fs::file_size(UserDefault::getXMLFilePath()), 1024u) << "written";
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("cannot save the settings to " + UserDefault::getXMLFilePath() + " (they take "),
              std::string::npos)
        << reports[0];
    EXPECT_NE(reports[0].find(" bytes, more than the 16 MB a settings file may hold)"), std::string::npos)
        << reports[0];
    store->deleteValueForKey("big");
    store->setIntegerForKey("b", 2);
    store->flush();
    store = reopen();
    EXPECT_EQ(store->getIntegerForKey("b", -1), 2);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_TRUE(besideTheFile().empty());
}

namespace {

// Sleeps until `ms` milliseconds past the next whole second of the wall
// clock, whose seconds the file times of a one-second file system follow.
void sleepIntoNextSecond(int ms)
{
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::this_thread::sleep_for(std::chrono::nanoseconds(1000000000L - now.tv_nsec) + std::chrono::milliseconds(ms));
}

bool sameTimesAndSize(const struct stat& a, const struct stat& b)
{
    return a.st_ino == b.st_ino && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
           a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

} // namespace

// On a file system whose times tick once a second, an edit of the same size
// made in the second of the store's own write leaves the file's size and
// times as that write left them: the next write, once that second has
// passed, reads the bytes and keeps the edit. The store's own writes within
// one second are no change.
TEST_F(UserDefaultTest, AnEditInTheSecondOfTheLastWriteIsKeptOnAOneSecondFileSystem)
{
    const std::string path = UserDefault::getXMLFilePath();
    UserDefault::destroyInstance();
    testsupport::CoarseClockFolder coarse(fs::path(path).parent_path().string());
    if (!coarse.mounted())
        GTEST_SKIP() << coarse.why();
    struct DropStore {
        ~DropStore() { UserDefault::destroyInstance(); }
    } dropStore;
    UserDefault* store = UserDefault::getInstance();
    store->setIntegerForKey("a", 11);
    store->flush();
    sleepIntoNextSecond(20);
    for (const char* key : {"b", "c", "d"}) {
        store->setIntegerForKey(key, 2);
        store->flush();
    }
    EXPECT_TRUE(besideTheFile().empty());
    EXPECT_TRUE(reports.empty());
    struct stat written {};
    ASSERT_EQ(::stat(path.c_str(), &written), 0);
    ASSERT_EQ(written.st_mtim.tv_nsec, 0) << "the file system keeps finer times";
    const std::string edited = testsupport::editInPlaceKeepingItsTimes(path, ">11<", ">12<");
    ASSERT_NE(edited, "");
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    ASSERT_TRUE(sameTimesAndSize(written, after)) << "the edit came in another second";

    sleepIntoNextSecond(0);
    store->setIntegerForKey("e", 5);
    store->flush();
    const std::vector<std::string> beside = besideTheFile();
    ASSERT_EQ(beside.size(), 1u);
    EXPECT_TRUE(std::regex_match(beside[0], std::regex(R"(UserDefault\.xml\.changed-\d{8}-\d{6})"))) << beside[0];
    EXPECT_EQ(fileText((fs::path(path).parent_path() / beside[0]).string()), edited);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_NE(fileText().find("<entry key=\"e\">5</entry>"), std::string::npos);
}

// A store's file that is a symbolic link, good or damaged at the start, or
// put in place of the file while the store runs, is kept aside as a copy of
// what its target held then, under a name that says why: a file of its
// own, which later edits of the target leave as it was. The target is never
// written; the store's file becomes a file of the store's own.
TEST_F(UserDefaultTest, ALinkInPlaceOfTheFileIsKeptAsACopyOfWhatItHeld)
{
    const std::string path = UserDefault::getXMLFilePath();
    const fs::path target = testsupport::scratchPath("linked-settings.xml");
    const struct {
        const char* name;
        bool atStart;
        std::string held;
        const char* infix;
    } cases[] = {
        {"good at the start", true,
         "<?xml version=\"1.0\"?>\n<userDefaultRoot><entry key=\"a\">7</entry></userDefaultRoot>\n", "link"},
        {"damaged at the start", true, "<?xml version=\"1.0\"?>\n<userDefaultRoot><entry key=\"a\">7</entry>",
         "damaged"},
        {"put in place while the store runs", false,
         "<?xml version=\"1.0\"?>\n<userDefaultRoot><entry key=\"a\">7</entry></userDefaultRoot>\n", "changed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UserDefault* store = freshStore();
        store->setIntegerForKey("b", 2);
        store->flush();
        if (c.atStart)
            UserDefault::destroyInstance();
        std::ofstream(target, std::ios::binary | std::ios::trunc) << c.held;
        fs::remove(path);
        fs::create_symlink(target, path);

        store = UserDefault::getInstance();
        store->setIntegerForKey("c", 3);
        store->flush();
        const std::vector<std::string> beside = besideTheFile();
        ASSERT_EQ(beside.size(), 1u);
        EXPECT_TRUE(std::regex_match(beside[0], std::regex(std::string(R"(UserDefault\.xml\.)") + c.infix +
                                                            R"(-\d{8}-\d{6})")))
            << beside[0];
        const fs::path aside = fs::path(path).parent_path() / beside[0];
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(aside))) << "kept as a link";
        EXPECT_EQ(fileText(aside.string()), c.held);
        EXPECT_EQ(reports.size(), 1u);
        EXPECT_NE(reports[0].find(aside.string()), std::string::npos) << reports[0];
        EXPECT_EQ(fileText(target.string()), c.held) << "written through the link";
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
        EXPECT_NE(fileText().find("<entry key=\"c\">3</entry>"), std::string::npos);
        if (c.atStart)
            EXPECT_EQ(store->getIntegerForKey("a", 0), 7) << "not read through the link";

        std::ofstream(target, std::ios::binary | std::ios::trunc) << "edited later";
        EXPECT_EQ(fileText(aside.string()), c.held);
    }
    fs::remove(target);
}

// A link whose target holds more than the store reads is not copied: it is
// not set aside, the store does not write over it and says so, and its
// target is left as it was.
TEST_F(UserDefaultTest, ALinkToAFileTooLargeToCopyIsLeftAsItIs)
{
    const std::string path = UserDefault::getXMLFilePath();
    const std::string target = testsupport::scratchPath("linked-large.xml");
    makeSparseFile(target, 2LL * UserDefault::kLargestFileBytes);
    fs::create_symlink(target, path);

    UserDefault* store = UserDefault::getInstance();
    store->setIntegerForKey("c", 3);
    store->flush();
    EXPECT_TRUE(besideTheFile().empty());
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(fs::file_size(target), 2ULL * UserDefault::kLargestFileBytes);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("nor set aside (" + std::string(std::strerror(EFBIG)) +
                              "); the program runs with the default settings and does not save them over it"),
              std::string::npos)
        << reports[0];
    fs::remove(target);
}
