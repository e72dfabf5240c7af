// Replays the beacon fuzzer's corpus through the parser in the normal build,
// so every input the fuzzer ever kept stays a regression test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "core/AccessPoint.h"
#include "support/BeaconChecks.h"

namespace {

namespace fs = std::filesystem;

TEST(BeaconCorpus, EveryCorpusInputParsesToASoundRecordOrNone)
{
    const char* root = std::getenv("TREVALO_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    const fs::path folder = fs::path(root) / "tests" / "fuzz" / "corpus" / "beacon";
    ASSERT_TRUE(fs::is_directory(folder)) << folder;

    int inputs = 0;
    int records = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ++inputs;
        if (input.empty())
            continue;
        // Same layout as the fuzzer: the channel byte, then the frame, held in
        // a buffer of exactly the frame's size.
        const uint32_t length = uint32_t(input.size() - 1);
        std::unique_ptr<uint8_t[]> frame(new uint8_t[length ? length : 1]);
        std::copy(input.begin() + 1, input.end(), frame.get());
        auto ap = AccessPoint::fromInformationElements(length ? frame.get() : nullptr, length, input[0]);
        if (ap) {
            ++records;
            EXPECT_EQ(beaconRecordFault(*ap), "");
        }
    }
    EXPECT_GE(inputs, 8);
    EXPECT_GE(records, 8);
}

} // namespace
