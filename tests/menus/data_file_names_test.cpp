// Names the user types for files of the data folder, which files the two
// pickers list, and how long names show in their wheels.
#include <gtest/gtest.h>

#include <filesystem>

#include "DataFileNames.h"
#include "DataFolderFiles.h"
#include "DataLogPickerViewMenu.h"
#include "FileMenuSupport.h"
#include "FilePickerViewMenu.h"
#include "TestScratch.h"

namespace fs = std::filesystem;
using Check = DataFileNames::Check;

namespace {

// Joins `times` copies of `piece`, so a count of zero or less gives an empty string; the cases
// below use it to build names of exact byte and character lengths.
std::string repeat(const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

const std::string kKana = "\xE3\x81\x82"; // one character, three bytes

// The typed text is trimmed of surrounding whitespace and has line breaks and tabs inside deleted;
// then ".db" is appended unless it already ends in ".db" in any case. The limit is 255 bytes after
// the suffix: 252 letters plus ".db" pass, but 253 letters make 256 bytes and fail. A leading dot
// left after trimming fails, as do slashes, backslashes and an embedded NUL. Quotes and SQL-like
// text pass through unchanged.
TEST(DataFileNames, CaptureNamesAreTrimmedSuffixedAndChecked)
{
    const struct {
        std::string typed;
        Check check;
        std::string name;
    } cases[] = {
        {"  run 1\t", Check::Valid, "run 1.db"},
        {"trace.DB", Check::Valid, "trace.DB"},
        {"trace.db.bak", Check::Valid, "trace.db.bak.db"},
        {" \r\nsite\t2\n \t", Check::Valid, "site2.db"}, // breaks inside are deleted
        {"Bob's run", Check::Valid, "Bob's run.db"},
        {"a\"b", Check::Valid, "a\"b.db"},
        {"x; DROP TABLE EVENTS;--", Check::Valid, "x; DROP TABLE EVENTS;--.db"},
        {repeat("a", 252), Check::Valid, repeat("a", 252) + ".db"}, // 255 bytes
        {"  ", Check::Empty, ""},
        {"\t\n\r", Check::Empty, ""},
        {"", Check::Empty, ""},
        {"a/b", Check::Invalid, ""},
        {"a\\b", Check::Invalid, ""},
        {".", Check::Invalid, ""},
        {"..", Check::Invalid, ""},
        {".x", Check::Invalid, ""},
        {" .hidden.db", Check::Invalid, ""},
        {repeat("a", 253), Check::Invalid, ""},  // 256 bytes with ".db"
        {repeat(kKana, 100), Check::Invalid, ""}, // 100 characters, 303 bytes
        {std::string("a\0b", 3), Check::Invalid, ""},
    };
    for (const auto& c : cases) {
        // Preset so the check can prove the output is written only for a Valid result.
        std::string name = "untouched";
        EXPECT_EQ(DataFileNames::captureFileName(c.typed, &name), c.check) << c.typed;
        EXPECT_EQ(name, c.check == Check::Valid ? c.name : "untouched") << c.typed;
    }
}

// Unlike a capture name, a rename target is neither trimmed nor suffixed, so " spaced " passes as
// is. The 255-byte limit counts bytes, not characters: 86 three-byte characters make 258 bytes and
// fail.
TEST(DataFileNames, NewNamesAreTakenAsTypedButMustBePlain)
{
    const struct {
        std::string typed;
        Check check;
    } cases[] = {
        {"renamed.csv", Check::Valid},
        {" spaced ", Check::Valid},
        {"no extension", Check::Valid},
        {repeat("b", 255), Check::Valid},
        {"", Check::Empty},
        {"a/b", Check::Invalid},
        {"a\\b", Check::Invalid},
        {".", Check::Invalid},
        {"..", Check::Invalid},
        {".profile", Check::Invalid},
        {repeat("b", 256), Check::Invalid},
        {repeat(kKana, 86), Check::Invalid}, // 258 bytes
    };
    for (const auto& c : cases)
        EXPECT_EQ(DataFileNames::renameTarget(c.typed), c.check) << c.typed;
}

// The listing keeps regular files whose names decode as text. The \xFF\xFE name, the directory
// x.db and the symbolic link l.db are all left out. Captures are the files whose extension is
// ".db" in any case, including ".DB", whose whole name is that extension. The names "db" (no dot)
// and "a.db3" are not captures.
TEST(DataFolderFiles, ListsRegularFilesWithTextNamesAndCapturesByExtension)
{
    const std::string folder = testsupport::testFolder("menus") + "/data/";
    fs::create_directories(folder);
    for (const char* name : {"RUN.DB", ".DB", "site.db", "a.db3", "b.sqlite", "db", "log.csv", "t.csv"})
        menutest::writeFile(folder + name, "x");
    menutest::writeFile(folder + "\xFF\xFE.db", "x");
    fs::create_directory(folder + "x.db");
    fs::create_symlink(folder + "site.db", folder + "l.db");

    std::vector<std::string> all;
    ASSERT_TRUE(DataFolderFiles::list(folder, all));
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<std::string>{".DB", "RUN.DB", "a.db3", "b.sqlite", "db", "log.csv", "site.db",
                                             "t.csv"}));
    std::vector<std::string> captures = DataFolderFiles::captureFiles(folder);
    std::sort(captures.begin(), captures.end());
    EXPECT_EQ(captures, (std::vector<std::string>{".DB", "RUN.DB", "site.db"}));

    std::string error;
    // A missing folder makes list return false, empty the output vector and fill the error text;
    // captureFiles gives an empty list.
    EXPECT_FALSE(DataFolderFiles::list(folder + "missing/", all, &error));
    EXPECT_TRUE(all.empty());
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(DataFolderFiles::captureFiles(folder + "missing/").empty());
}

// The limit depends on the layout mode and counts characters: 42 for modes 2 and 3, 37 for mode 0,
// and 42 in mode 1 as far as the 43-character case shows. A longer name keeps its first 19
// characters (17 in mode 0), then "...", then enough of its end to reach the limit. For example,
// 50 digits in mode 3 give 19 + 3 + 20 = 42 characters.
TEST(FilePickerTitles, LongNamesAreCutInTheMiddleByCharacters)
{
    const std::string fifty = repeat("0123456789", 5);
    const std::string kana50 = repeat(kKana, 50);
    const struct {
        std::string name;
        int layoutMode;
        std::string title;
    } cases[] = {
        {fifty, 3, fifty.substr(0, 19) + "..." + fifty.substr(30)},
        {fifty.substr(0, 42), 3, fifty.substr(0, 42)},
        {fifty.substr(0, 43), 1, fifty.substr(0, 19) + "..." + fifty.substr(23, 20)},
        {fifty.substr(0, 37), 0, fifty.substr(0, 37)},
        {fifty.substr(0, 38), 0, fifty.substr(0, 17) + "..." + fifty.substr(21, 17)},
        {kana50, 3, repeat(kKana, 19) + "..." + repeat(kKana, 20)},
        {repeat(kKana, 42), 2, repeat(kKana, 42)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FilePickerViewMenu::displayTitle(c.name, c.layoutMode), c.title) << c.name << " " << c.layoutMode;
}

// Here the tail is kept and the head is cut short. In mode 3, 60 letters become the first 10, then
// "...", then the last 26. In mode 0, 38 letters become 8 + "..." + 26, which is 37 characters,
// the same length the 37-character name keeps uncut.
TEST(DataLogPickerTitles, LongNamesKeepTheirEnds)
{
    const std::string sixty = repeat("abcdefghij", 6);
    const struct {
        std::string name;
        int layoutMode;
        std::string title;
    } cases[] = {
        {sixty, 3, sixty.substr(0, 10) + "..." + sixty.substr(34)},
        {sixty.substr(0, 40), 3, sixty.substr(0, 40)},
        {sixty.substr(0, 37), 0, sixty.substr(0, 37)},
        {sixty.substr(0, 38), 0, sixty.substr(0, 8) + "..." + sixty.substr(12, 26)},
        {repeat(kKana, 41), 1, repeat(kKana, 10) + "..." + repeat(kKana, 26)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DataLogPickerViewMenu::displayTitle(c.name, c.layoutMode), c.title) << c.name;
}

} // namespace
