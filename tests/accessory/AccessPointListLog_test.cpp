// The access-point lists of the two record-list models on the on-screen
// log: a start line for every whole list, then one line per record kept
// (product 6) or per 5 GHz record kept (product 7), with the SSID bounded by
// its length.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "AccessoryProtocolZentrix2.h"
#include "AccessoryProtocolZentrix25.h"
#include "AppState.h"
#include "MessageLog.h"
#include "Zentrix25PacketBuilder.h"
#include "Zentrix2PacketBuilder.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Record = Zentrix2PacketBuilder::Record;

// Keeps what is written, as the on-screen log would show it.
class RecordingLog : public MessageLog {
public:
    void write(int32_t level, const std::string& text) override
    {
        levels.push_back(level);
        texts.push_back(text);
    }
    std::vector<int32_t> levels;
    std::vector<std::string> texts;
};

class AccessPointListLog : public ::testing::Test {
protected:
    void SetUp() override { AppState::getInstance()->screenLog = &log; }
    void TearDown() override { AppState::getInstance()->screenLog = nullptr; }

    // The texts logged so far, oldest first; every one at the list level,
    // which the program's log mask lets through.
    std::vector<std::string> lines()
    {
        for (int32_t level : log.levels)
            EXPECT_NE(level & 31, 0);
        return log.texts;
    }

    static int parse(AccessoryProtocol& model, const Bytes& packet, AccessoryProtocol::AccessPointList* list)
    {
        bool start = false, complete = false;
        testing::internal::CaptureStdout(); // the checksum reports
        const int result =
            model.parseSsidList(packet.data(), static_cast<uint32_t>(packet.size()), &start, &complete, list);
        testing::internal::GetCapturedStdout();
        return result;
    }

    RecordingLog log;
};

TEST_F(AccessPointListLog, Zentrix2LogsEveryRecordKept)
{
    AccessoryProtocolZentrix2 model;
    Record open;
    open.ssid = "cafe";
    open.htInfo = (3 << 10) | (2 << 8); // 40 MHz, secondary below
    Record broken = open;
    broken.checksumError = 1;
    Record full; // 32 SSID bytes, no terminator, and printable bytes after them
    full.ssid = std::string(32, 'x');
    const uint8_t printable[6] = { 'B', 'S', 'S', 'I', 'D', '!' };
    std::copy(std::begin(printable), std::end(printable), std::begin(full.bssid));
    full.channel = 11;
    full.securityFlags = 0x00100006;
    const Bytes packet = Zentrix2PacketBuilder::ssidList({ open, broken, full }, 0);

    AccessoryProtocol::AccessPointList list;
    ASSERT_EQ(parse(model, packet, &list), 0);
    ASSERT_EQ(list.size(), 2u);
    const std::vector<std::string> expected = {
        "--------------",
        "0) cafe CH: 6 BW:40 SB:2 Alt: 0 0 Sec 0 Enc: 0",
        "2) " + std::string(32, 'x') + " CH: 11 BW:20 SB:0 Alt: 0 0 Sec 1 Enc: 3",
    };
    EXPECT_EQ(lines(), expected);

    // Without a place for the list only the start line is written; a packet
    // that is not whole writes nothing.
    ASSERT_EQ(parse(model, packet, nullptr), 0);
    EXPECT_EQ(parse(model, Bytes(packet.begin(), packet.begin() + 100), &list), -2);
    EXPECT_EQ(log.texts.size(), expected.size() + 1);
}

TEST_F(AccessPointListLog, Zentrix25LogsOnly5GHzRecordsWithModesAndHtWord)
{
    AccessoryProtocolZentrix25 model;
    Record narrow; // 2.4 GHz: kept, not logged
    narrow.ssid = "lobby";
    Record wide;
    wide.ssid = "attic";
    wide.band5GHz = true;
    wide.channel = 36;
    wide.mode = AccessPoint::PhyA | AccessPoint::PhyN | AccessPoint::PhyAC;
    wide.htInfo = 0x0D00; // 40 MHz, secondary above
    wide.centreSegment0 = 42;
    Record empty = wide; // no BSSID: skipped, not logged
    std::fill(std::begin(empty.bssid), std::end(empty.bssid), 0);
    const Bytes packet = Zentrix25PacketBuilder::ssidList({ narrow, wide, empty }, false);

    AccessoryProtocol::AccessPointList list;
    ASSERT_EQ(parse(model, packet, &list), 0);
    ASSERT_EQ(list.size(), 2u);
    const std::vector<std::string> expected = {
        "--------------",
        "1) attic CH: 36 BW:80 SB:1 Alt: 42 0 Sec 0 Enc: 0 a/n/ac/  0d00",
    };
    EXPECT_EQ(lines(), expected);
}

TEST(AccessPointListWithoutLog, ParsesWhenNoLogIsSet)
{
    AppState::getInstance()->screenLog = nullptr;
    AccessoryProtocolZentrix25 model;
    Record wide;
    wide.band5GHz = true;
    wide.channel = 40;
    const Bytes packet = Zentrix25PacketBuilder::ssidList({ wide }, false);
    AccessoryProtocol::AccessPointList list;
    bool start = false, complete = false;
    ASSERT_EQ(model.parseSsidList(packet.data(), static_cast<uint32_t>(packet.size()), &start, &complete, &list), 0);
    EXPECT_EQ(list.size(), 1u);
}

} // namespace
