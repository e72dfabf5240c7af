/*
 * Builds paths under the scratch folder that the test main exports as TREVALO_TEST_TMP, falling
 * back to /tmp when it is unset or empty; testFolder nests one directory per running test under a
 * named group and creates it.
 */
#include "TestScratch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace testsupport {

std::string scratchPath(const std::string& name)
{
    const char* folder = std::getenv("TREVALO_TEST_TMP");
    return std::string(folder && *folder ? folder : "/tmp") + "/" + name;
}

std::string testFolder(const std::string& group)
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Outside a running test there is no test info, so the folder is named "test"; parameterised
    // names contain '/', which would otherwise add a directory level.
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "test";
    for (char& c : name)
        if (c == '/')
            c = '_';
    const std::filesystem::path folder = std::filesystem::path(scratchPath(group)) / name;
    std::filesystem::create_directories(folder);
    return folder.string();
}

} // namespace testsupport
