/*
 * Tests the resource side of the FileUtils singleton against a small tree of files written under a
 * per-test folder in TREVALO_TEST_TMP. The fixture points the singleton's default root and search
 * paths at that tree, and restores the earlier values afterwards because the singleton outlives
 * each test. The tests check lookup order through the search paths, how missing and empty files
 * read, the writable path, file and folder operations there, and how a relative root is made
 * absolute once.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "cocos2d.h"

using namespace cocos2d;

namespace {

// Each test gets its own folder named after the test, so files one test writes never show up in
// another test's lookups.
class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // TREVALO_TEST_TMP must be set by whoever runs the tests; root ends in a slash so names
        // can be appended directly.
        root = std::string(std::getenv("TREVALO_TEST_TMP")) + "/resources-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
        std::filesystem::create_directories(root + "res/desktop/sd");
        // button.png exists under both res/desktop/sd and res with different contents ("sd" and
        // "res"), so reading it shows which search path won.
        put("res/desktop/sd/button.png", "sd");
        put("res/button.png", "res");
        put("res/only-res.png", "res only");
        put("fonts/a.ttf", "font");
        put("localization/en.json", "{\"k\": \"v\"}");
        // A zero-byte file, used to show that an empty file reads as null Data.
        put("empty.bin", "");
        files = FileUtils::getInstance();
        // The previous root and paths are saved before any change so TearDown can put the shared
        // singleton back for later tests.
        savedRoot = files->getDefaultResourceRootPath();
        savedPaths = files->getSearchPaths();
        files->setDefaultResourceRootPath(root);
        // Paths are tried in this order; the empty entry stands for the root itself, so the root
        // is tried last.
        files->setSearchPaths({"res/desktop/sd", "res", ""});
    }
    void TearDown() override
    {
        files->setDefaultResourceRootPath(savedRoot);
        files->setSearchPaths(savedPaths);
    }
    // Writes contents to a name relative to root, creating parent folders first; binary mode
    // writes the bytes unchanged.
    void put(const std::string& name, const std::string& contents)
    {
        std::filesystem::create_directories(std::filesystem::path(root + name).parent_path());
        std::ofstream(root + name, std::ios::binary) << contents;
    }

    std::string root;
    FileUtils* files = nullptr;
    std::string savedRoot;
    std::vector<std::string> savedPaths;
};

} // namespace

TEST_F(FileUtilsTest, SearchPathsResolveInOrderWithTheRootLast)
{
    const struct {
        const char* name;
        std::string expected;
    } cases[] = {
        {"button.png", root + "res/desktop/sd/button.png"},
        {"only-res.png", root + "res/only-res.png"},
        {"fonts/a.ttf", root + "fonts/a.ttf"},
        {"localization/en.json", root + "localization/en.json"},
        {"missing.png", ""},
        {"", ""},
    };
    // Example: button.png is found in res/desktop/sd before res, only-res.png falls through to
    // res, and fonts/a.ttf resolves only through the empty root entry; a missing or empty name
    // gives an empty string.
    for (const auto& c : cases)
        EXPECT_EQ(files->fullPathForFilename(c.name), c.expected) << c.name;
    // An absolute path comes back unchanged when the file exists and empty when it does not.
    EXPECT_EQ(files->fullPathForFilename(root + "fonts/a.ttf"), root + "fonts/a.ttf");
    EXPECT_EQ(files->fullPathForFilename(root + "nothing"), "");
    EXPECT_EQ(files->getStringFromFile("localization/en.json"), "{\"k\": \"v\"}");
    EXPECT_TRUE(files->isFileExist("button.png"));
    // isFileExist is false for a folder such as res, even though it exists under root.
    EXPECT_FALSE(files->isFileExist("res"));
}

TEST_F(FileUtilsTest, MissingAndEmptyFilesReadAsNull)
{
    EXPECT_TRUE(files->getDataFromFile("packets/none.bin").isNull());
    // A file that exists but is empty also reads as null, not as a zero-size buffer.
    EXPECT_TRUE(files->getDataFromFile(root + "empty.bin").isNull());
    EXPECT_EQ(files->getStringFromFile("missing.json"), "");
    Data data = files->getDataFromFile("button.png");
    // button.png resolves to the sd copy, whose two bytes are "sd".
    ASSERT_EQ(data.getSize(), 2u);
    EXPECT_EQ(data.getBytes()[0], 's');
}

TEST_F(FileUtilsTest, WritablePathEndsWithSeparatorAndExists)
{
    const std::string writable = files->getWritablePath();
    // The writable path is TREVALO_WRITABLE_PATH with one separator added at the end.
    EXPECT_EQ(writable, std::string(std::getenv("TREVALO_WRITABLE_PATH")) + "/");
    EXPECT_TRUE(files->isDirectoryExist(writable));
}

TEST_F(FileUtilsTest, DirectoriesFilesAndRenamesWithoutReplacing)
{
    // createDirectory must make every missing level of this nested path in one call.
    const std::string base = files->getWritablePath() + "Trevalo/TEMP/deeper/";
    EXPECT_TRUE(files->createDirectory(base));
    EXPECT_TRUE(files->isDirectoryExist(base));
    EXPECT_TRUE(files->writeStringToFile("one", base + "a.csv"));
    EXPECT_TRUE(files->writeStringToFile("two", base + "b.csv"));
    EXPECT_EQ(files->getFileSize(base + "a.csv"), 3);

    // Renaming onto an existing b.csv fails and leaves b.csv's contents as they were.
    EXPECT_FALSE(files->renameFile(base, "a.csv", "b.csv"));
    EXPECT_EQ(files->getStringFromFile(base + "b.csv"), "two");
    EXPECT_TRUE(files->renameFile(base, "a.csv", "c.csv"));
    EXPECT_FALSE(files->isFileExist(base + "a.csv"));
    EXPECT_EQ(files->getStringFromFile(base + "c.csv"), "one");
    // a.csv is gone after the rename, so a second rename of it fails.
    EXPECT_FALSE(files->renameFile(base, "a.csv", "d.csv"));

    EXPECT_TRUE(files->removeFile(base + "c.csv"));
    // The second removal fails because the file no longer exists.
    EXPECT_FALSE(files->removeFile(base + "c.csv"));
    // Removing TEMP also takes the nested deeper folder with it.
    EXPECT_TRUE(files->removeDirectory(files->getWritablePath() + "Trevalo/TEMP"));
    EXPECT_FALSE(files->isDirectoryExist(base));
}

// A relative root (TREVALO_RESOURCE_ROOT, or the folder beside a program
// found through a relative path) is taken from the folder it was set in,
// once: what the search paths give is absolute and is not resolved under
// the root again by whoever reads it, here an image, and it still leads to
// the file once the working directory is another.
TEST_F(FileUtilsTest, ARelativeRootIsResolvedOnceFromTheFolderItIsSetIn)
{
    // A single RGBA pixel saved as a PNG, so loading it as an image shows that the found path
    // really leads to the file.
    const unsigned char pixel[4] = {255, 0, 0, 255};
    Image made;
    ASSERT_TRUE(made.initWithRawData(pixel, sizeof pixel, 1, 1));
    ASSERT_TRUE(made.saveToFile(root + "res/pixel.png", false));
    const std::filesystem::path started = std::filesystem::current_path();
    const std::filesystem::path rootFolder = std::filesystem::path(root).parent_path();
    // The working directory becomes the root's parent, so the root can be given as just its folder
    // name.
    std::filesystem::current_path(rootFolder.parent_path());
    files->setDefaultResourceRootPath(rootFolder.filename().string());
    // The working directory as the system gives it, links resolved.
    const std::string absolute = (std::filesystem::current_path() / rootFolder.filename()).string() + "/";

    // The getter returns the root already made absolute against the working directory at the time
    // it was set, with a trailing slash.
    EXPECT_EQ(files->getDefaultResourceRootPath(), absolute);
    const std::string found = files->fullPathForFilename("pixel.png");
    EXPECT_EQ(found, absolute + "res/pixel.png");
    Image image;
    EXPECT_TRUE(image.initWithImageFile(found)) << image.getError();
    // Moving the working directory afterwards must not change lookups, because the stored root is
    // absolute.
    std::filesystem::current_path("/");
    EXPECT_EQ(files->fullPathForFilename("button.png"), absolute + "res/desktop/sd/button.png");
    EXPECT_EQ(files->getStringFromFile("localization/en.json"), "{\"k\": \"v\"}");
    // The working directory belongs to the whole process, so it is put back for later tests.
    std::filesystem::current_path(started);
}
