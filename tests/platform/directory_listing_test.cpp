// The data folder as the platform lists it: names and whether each entry is
// itself a regular file, links never followed; removal of one file, never
// a folder and never through a link.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include <sys/stat.h>

#include "DirectoryListing.h"
#include "TestScratch.h"

namespace fs = std::filesystem;

namespace {

class DirectoryListingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test works in a data subfolder of this suite's scratch folder; the trailing slash
        // lets names be appended directly.
        folder = testsupport::testFolder("platform") + "/data/";
        fs::create_directories(folder);
    }
    // The temporary stream flushes and closes at the end of the statement, so the file is complete
    // before the next step.
    void touch(const std::string& name, const std::string& text = "x") const { std::ofstream(folder + name) << text; }
    // Maps each listed name to its regularFile flag, so comparing maps checks the whole listing
    // and ignores the order of entries.
    std::map<std::string, bool> listed() const
    {
        std::vector<DirectoryEntry> entries;
        EXPECT_TRUE(listDirectory(folder, entries));
        std::map<std::string, bool> out;
        for (const DirectoryEntry& e : entries)
            out[e.name] = e.regularFile;
        return out;
    }

    std::string folder;
};

TEST_F(DirectoryListingTest, NamesEveryEntryAndTellsRegularFiles)
{
    touch("run 1.db");
    touch("\xFF\xFE.db");
    fs::create_directory(folder + "x.db");
    touch("target.csv");
    fs::create_symlink(folder + "target.csv", folder + "l.db");
    fs::create_symlink(folder + "missing", folder + "dangling.db");
    ASSERT_EQ(::mkfifo((folder + "pipe.db").c_str(), 0600), 0);

    // Only plain files are true: the link to target.csv is false though its target is a regular
    // file, since links are not followed, and the dangling link and the FIFO are false too.
    const std::map<std::string, bool> expected = {
        {"run 1.db", true}, {"\xFF\xFE.db", true}, {"x.db", false},     {"target.csv", true},
        {"l.db", false},    {"dangling.db", false}, {"pipe.db", false},
    };
    EXPECT_EQ(listed(), expected);
}

TEST_F(DirectoryListingTest, AFolderThatCannotBeReadSaysWhy)
{
    // A prefilled entry shows that a failed listing empties the vector instead of leaving old
    // results in it.
    std::vector<DirectoryEntry> entries{{"stale", true}};
    std::string error;
    EXPECT_FALSE(listDirectory(folder + "missing/", entries, &error));
    EXPECT_TRUE(entries.empty());
    EXPECT_FALSE(error.empty());
    // The error pointer is optional; without it the call still succeeds on the existing, empty
    // folder.
    EXPECT_TRUE(listDirectory(folder, entries));
    EXPECT_TRUE(entries.empty());
}

TEST_F(DirectoryListingTest, AnyEntryCountsAsExisting)
{
    touch("file");
    fs::create_directory(folder + "dir");
    // A dangling link counts as existing because the entry itself is checked, not its target; an
    // empty path does not exist.
    fs::create_symlink(folder + "missing", folder + "dangling");
    for (const char* name : {"file", "dir", "dangling"})
        EXPECT_TRUE(pathEntryExists(folder + name)) << name;
    EXPECT_FALSE(pathEntryExists(folder + "missing"));
    EXPECT_FALSE(pathEntryExists(""));
}

TEST_F(DirectoryListingTest, RemovesOnlyARegularFileOfTheFolder)
{
    const std::string outside = testsupport::testFolder("platform") + "/outside.db";
    std::ofstream(outside) << "keep";
    touch("run.db");
    touch("target.csv");
    fs::create_directory(folder + "x.db");
    fs::create_symlink(folder + "target.csv", folder + "l.db");
    fs::create_symlink(outside, folder + "out.db");

    // Each name breaks one rule: a directory, a link inside or leading outside, a separator or
    // parent step, empty, a dot name, or a name that is absent.
    for (const char* name : {"x.db", "l.db", "out.db", "../outside.db", "sub/run.db", "", ".", "..", "missing"})
        EXPECT_FALSE(removeFileInFolder(folder, name)) << name;
    // Nothing refused was touched: the outside file, the link target, the folder and the link all
    // remain.
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_TRUE(fs::exists(folder + "target.csv"));
    EXPECT_TRUE(fs::is_directory(folder + "x.db"));
    EXPECT_TRUE(fs::is_symlink(folder + "l.db"));

    EXPECT_TRUE(removeFileInFolder(folder, "run.db"));
    EXPECT_FALSE(fs::exists(folder + "run.db"));
    // A second removal of the same name fails because the file is already gone.
    EXPECT_FALSE(removeFileInFolder(folder, "run.db"));
}

} // namespace
