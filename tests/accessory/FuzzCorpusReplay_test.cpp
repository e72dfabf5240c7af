// Replays the accessory parser fuzzer's corpus through the parser in the
// normal build, with the harness's invariant checks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "support/AccessoryParserHarness.h"

namespace fs = std::filesystem;

TEST(AccessoryParserCorpus, EveryInputParsesCleanly)
{
    // The source root comes from the environment. The test fails, rather than passes empty, when
    // it is unset.
    const char* root = std::getenv("TREVALO_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    const fs::path folder = fs::path(root) / "tests" / "fuzz" / "corpus" / "accessory_parser";
    ASSERT_TRUE(fs::is_directory(folder)) << folder;
    int inputs = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        // Subdirectories and other non-regular entries are skipped.
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        // Reads the whole file as raw bytes.
        const std::vector<uint8_t> bytes { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
        // Each failure names the corpus file that caused it.
        SCOPED_TRACE(entry.path().filename().string());
        runAccessoryParserInput(bytes.data(), bytes.size());
        ++inputs;
    }
    // Fails if the folder is empty, so a misplaced corpus cannot pass by running nothing.
    EXPECT_GE(inputs, 1);
}
