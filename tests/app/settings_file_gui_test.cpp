// The real program and its settings file, as a user meets them: a FIFO or a
// link under the store's temporary names neither holds up the start nor is
// written through.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <tinyxml2.h>

#include "CoreTestSupport.h"
#include "TestScratch.h"
#include "cocos2d/UserDefault.h"

// After the headers that Xlib's macros would break.
#include "ProgramWindow.h"

namespace fs = std::filesystem;

namespace {

using programtest::Clock;

constexpr auto kBudget = std::chrono::seconds(30);

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A value of the settings file as it stands on disk, read without the
// store (whose first use in this process would clean the folder the
// program is writing in); "" when the file, or the key, is not there.
std::string storedValue(const std::string& key)
{
    const std::string text = readFile(cocos2d::UserDefault::getXMLFilePath());
    tinyxml2::XMLDocument document;
    if (document.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS)
        return "";
    const tinyxml2::XMLElement* root = document.FirstChildElement("userDefaultRoot");
    for (const tinyxml2::XMLElement* entry = root ? root->FirstChildElement("entry") : nullptr; entry;
         entry = entry->NextSiblingElement("entry")) {
        const char* name = entry->Attribute("key");
        if (!name || key != name)
            continue;
        std::string value = entry->GetText() ? entry->GetText() : "";
        if (entry->BoolAttribute("base64", false)) {
            std::string bytes;
            cocos2d::UserDefault::decodeBase64(value, &bytes);
            value = bytes;
        }
        return value;
    }
    return "";
}

// The files beside the settings file whose names begin with its name.
std::vector<std::string> besideTheSettingsFile()
{
    const fs::path file = cocos2d::UserDefault::getXMLFilePath();
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(file.parent_path()))
        if (entry.path() != file && entry.path().filename().string().rfind(file.filename().string(), 0) == 0)
            names.push_back(entry.path().filename().string());
    return names;
}

class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(x.display, nullptr) << "no X display";
        startFromEmptyStore();
        writable = std::getenv("TREVALO_WRITABLE_PATH");
        errors = testsupport::testFolder("app") + "errors.txt";
    }
    void TearDown() override { cocos2d::UserDefault::destroyInstance(); }

    // Starts the program, its standard error into `errors`, and waits for
    // its window.
    Window start()
    {
        programtest::StartOptions options;
        options.errorsPath = errors;
        child.pid = programtest::startProgram(TREVALO_BINARY, writable, options);
        return child.pid > 0 ? programtest::waitForWindow(x.display, child.pid, kBudget) : 0;
    }

    programtest::XConnection x;
    programtest::ProgramProcess child;
    std::string writable;
    std::string errors;
};

// What stands under the store's temporary names: a FIFO or a link under
// the name an older program wrote through, a link under a name of the new
// kind, and a temporary a killed program left. The program starts, saves
// its settings, leaves the link's target as it was, and removes only the
// leftover.
TEST_F(SettingsFile, NeitherAFifoNorALinkUnderATemporaryNameHoldsUpOrMisleadsTheSave)
{
    const fs::path folder = fs::path(cocos2d::UserDefault::getXMLFilePath()).parent_path();
    const fs::path target = folder / "notes.txt";
    const struct {
        const char* name;
        const char* entry;
        std::function<void(const fs::path&)> make;
    } cases[] = {
        {"a FIFO under the old name", "UserDefault.xml.tmp",
         [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
        {"a link under the old name", "UserDefault.xml.tmp",
         [&target](const fs::path& at) { fs::create_symlink(target, at); }},
        {"a link under a new name", "UserDefault.xml.tmp-AbC123",
         [&target](const fs::path& at) { fs::create_symlink(target, at); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startFromEmptyStore();
        for (const std::string& name : besideTheSettingsFile())
            fs::remove(folder / name);
        std::ofstream(target) << "the user's notes";
        c.make(folder / c.entry);
        std::ofstream(folder / "UserDefault.xml.tmp-Zz9yY8") << "left by a killed program";

        const Window window = start();
        ASSERT_NE(window, 0u) << "the program's window did not appear";
        EXPECT_EQ(programtest::exitAfterClose(x.display, window, child, kBudget), 0);

        EXPECT_EQ(storedValue("config0.app_version"), "11");
        EXPECT_EQ(readFile(target.string()), "the user's notes");
        EXPECT_EQ(besideTheSettingsFile(), std::vector<std::string>{c.entry});
        const std::string said = readFile(errors);
        EXPECT_EQ(said.find("settings"), std::string::npos) << said;
    }
}

} // namespace
