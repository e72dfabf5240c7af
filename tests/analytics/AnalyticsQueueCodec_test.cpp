// Loading and storing the queue of unsent records ("analyticsPacket").
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "AnalyticsQueueCodec.h"
#include "support/QueueCodecChecks.h"

namespace {

using Bytes = std::vector<uint8_t>;

// `length` bytes of a record whose length field says `field`, filled with `fill`.
Bytes withLength(std::size_t length, uint16_t field, uint8_t fill = 0x5A)
{
    // Starts with every byte set to fill. When length is at least 2, bytes 0 and 1 get the header
    // values that each record in the cases begins with. The length field is big-endian in bytes 2
    // and 3, and it is written only when length is at least 4, so shorter buffers are too short to
    // carry a length at all. For example, field 616 (0x0268) sets bytes[2] to 0x02 and bytes[3] to
    // 0x68.
    Bytes bytes(length, fill);
    if (length >= 2) {
        bytes[0] = 0x07;
        bytes[1] = 0x01;
    }
    if (length >= 4) {
        bytes[2] = static_cast<uint8_t>(field >> 8);
        bytes[3] = static_cast<uint8_t>(field);
    }
    return bytes;
}

// A whole record of `length` bytes.
Bytes record(uint16_t length, uint8_t fill = 0x5A)
{
    // The length field equals the real size, so decode should accept the whole buffer as one
    // record whenever that size is within the allowed bounds.
    return withLength(length, length, fill);
}

// Concatenates the parts in order, laying records back to back as they sit in the stored queue.
Bytes join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

TEST(AnalyticsQueueCodec, LoadsOnlyWhatTheLengthsAllow)
{
    // Each case gives the stored bytes, the number of records decode must return, and how many
    // leading bytes it must report as accepted.
    struct Case {
        const char* name;
        Bytes stored;
        std::size_t records;
        std::size_t accepted;
    };
    // These cases pin the bounds: lengths below 4 or above 700 are rejected, and so is a length
    // running past the buffer. Decoding stops at the first bad record but keeps the good ones
    // before it. For "three records", 616 + 4 + 700 gives 1320 accepted bytes.
    const Case cases[] = {
        { "empty", {}, 0, 0 },
        { "3 bytes", { 0x07, 0x01, 0x02 }, 0, 0 },
        { "L = 0", withLength(616, 0), 0, 0 },
        { "L = 3", withLength(616, 3), 0, 0 },
        { "L = 4", record(4), 1, 4 },
        { "L = 616", record(616), 1, 616 },
        { "L = 700", record(700), 1, 700 },
        { "L = 701", record(701), 0, 0 },
        { "L = 65535", withLength(800, 65535), 0, 0 },
        { "L past the end", withLength(600, 616), 0, 0 },
        { "truncated tail", join({ record(616, 1), withLength(300, 616, 2) }), 1, 616 },
        { "three records", join({ record(616, 1), record(4, 2), record(700, 3) }), 3, 1320 },
        { "good then L = 0", join({ record(616, 1), withLength(616, 0, 2) }), 1, 616 },
        { "good then 3 bytes", join({ record(616, 1), Bytes { 1, 2, 3 } }), 1, 616 },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Preset to 99 so the check shows that decode writes the accepted count even when it
        // rejects everything and reports 0.
        std::size_t accepted = 99;
        const auto records = AnalyticsQueueCodec::decode(k.stored.data(), k.stored.size(), &accepted);
        EXPECT_EQ(records.size(), k.records);
        EXPECT_EQ(accepted, k.accepted);
        // Storing what was loaded gives back the accepted prefix.
        EXPECT_EQ(AnalyticsQueueCodec::encode(records), Bytes(k.stored.begin(), k.stored.begin() + k.accepted));
        // The checker from the support header must return an empty string for every case, the
        // rejected inputs included.
        EXPECT_EQ(queueCodecFault(k.stored.data(), k.stored.size()), "");
    }
    // The accepted out-parameter can be left out, and a null buffer of size zero decodes to no
    // records.
    EXPECT_TRUE(AnalyticsQueueCodec::decode(nullptr, 0).empty()); // absent
}

TEST(AnalyticsQueueCodec, RecordsKeepTheirOrderAndSlotsStayZeroPastTheirLength)
{
    // The fills 1, 2 and 3 mark which stored record each decoded one came from, so a reordering
    // would show.
    const Bytes stored = join({ record(616, 1), record(4, 2), record(700, 3) });
    const auto records = AnalyticsQueueCodec::decode(stored.data(), stored.size());
    ASSERT_EQ(records.size(), 3u);
    // A decoded record's data() reaches past its length(): byte 616 of the 616-byte record and
    // byte 4 of the 4-byte one must read as zero. Index 699 is valid on the 700-byte record.
    EXPECT_EQ(records[0].data()[615], 1);
    EXPECT_EQ(records[0].data()[616], 0);
    EXPECT_EQ(records[1].length(), 4);
    EXPECT_EQ(records[1].data()[4], 0);
    EXPECT_EQ(records[2].data()[699], 3);
}

TEST(AnalyticsQueueCodec, HoldsAtMost500DroppingTheOldest)
{
    Bytes stored;
    // Writes 502 records of 4 bytes each. The index is cast to a byte, so record 501 carries 245.
    for (int i = 0; i < 502; ++i) {
        const Bytes one = record(4);
        stored.insert(stored.end(), one.begin(), one.end());
        stored[stored.size() - 3] = static_cast<uint8_t>(i); // byte 1 of the record numbers it
    }
    // The queue keeps only the newest 500 records, so decode drops records 0 and 1 from the front.
    const auto records = AnalyticsQueueCodec::decode(stored.data(), stored.size());
    ASSERT_EQ(records.size(), 500u);
    EXPECT_EQ(records.front().data()[1], 2); // records 0 and 1 dropped
    EXPECT_EQ(records.back().data()[1], static_cast<uint8_t>(501));
    EXPECT_EQ(queueCodecFault(stored.data(), stored.size()), "");

    // Appending to a full queue returns 1, matching the one oldest record pushed out. The size
    // stays 500, and the front moves from record 2 to record 3.
    std::deque<AnalyticsRecord> queue = records;
    EXPECT_EQ(AnalyticsQueueCodec::append(queue, AnalyticsRecord()), 1u);
    EXPECT_EQ(queue.size(), 500u);
    EXPECT_EQ(queue.front().data()[1], 3);
}

// Every input the fuzzer kept stays a regression test.
TEST(AnalyticsQueueCorpus, EveryInputLoadsSoundly)
{
    namespace fs = std::filesystem;
    // The source tree's location must come from this environment variable. The test fails outright
    // if it is unset or the corpus folder is missing.
    const char* root = std::getenv("TREVALO_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    const fs::path folder = fs::path(root) / "tests" / "fuzz" / "corpus" / "analytics_queue";
    ASSERT_TRUE(fs::is_directory(folder)) << folder;
    int inputs = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        // Only regular files count as inputs; subfolders and other entries are skipped.
        if (!entry.is_regular_file())
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const Bytes input { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
        // An exact-size copy, as the fuzzer loads it.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[input.size() ? input.size() : 1]);
        // An empty input still gets a one-byte allocation, but the size passed on stays zero.
        std::copy(input.begin(), input.end(), exact.get());
        EXPECT_EQ(queueCodecFault(exact.get(), input.size()), "");
        ++inputs;
    }
    // Requiring at least ten inputs makes an empty or misplaced corpus fail instead of passing
    // with nothing checked.
    EXPECT_GE(inputs, 10);
}

} // namespace
