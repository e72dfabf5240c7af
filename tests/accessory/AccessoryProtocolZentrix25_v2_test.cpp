/*
 * Checks the v2 parser, which adds a CRC-16/ARC checksum, a voltage status packet, a settings
 * command with a zoom window and a fixed 244-byte scan request whose channel masks follow the scan
 * kind. Scan results arrive as beacon frames packed into a result area and split into segments.
 * Each parseSsidList call on the same model feeds one segment into state the model keeps, so tests
 * read the outcome after the last segment. Lost, repeated and corrupt segments and malformed
 * result areas are each driven here to show what reaches the list.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AccessPoint.h"
#include "AccessoryProtocolZentrix25_v2.h"
#include "AppState.h"
#include "AtomicAccess.h"
#include "HardwareInfo.h"
#include "RetryLock.h"
#include "Zentrix25v2PacketBuilder.h"
#include "support/ParserFixture.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Heard = Zentrix25v2PacketBuilder::Heard;

// The two BSSIDs differ only in their last byte, which is enough for the parser to keep them as
// separate networks.
const uint8_t kBssidA[6] = { 0x02, 0xAA, 0xBB, 0xCC, 0xDD, 0x01 };
const uint8_t kBssidB[6] = { 0x02, 0xAA, 0xBB, 0xCC, 0xDD, 0x02 };

// Wraps a builder-made beacon for the given BSSID, name and channel together with the channel and
// RSSI reported alongside it.
Heard heard(const uint8_t* bssid, const std::string& ssid, uint8_t channel, int32_t rssi)
{
    Heard h;
    h.channel = channel;
    h.rssi = rssi;
    h.frame = Zentrix25v2PacketBuilder::beacon(bssid, ssid, channel);
    return h;
}

std::string name(const AccessPoint& ap)
{
    return std::string(reinterpret_cast<const char*>(ap.ssid), ap.ssidLength);
}

// Reads four bytes little-endian. The top byte is widened to uint32_t first because shifting a
// promoted int left by 24 would overflow for values of 0x80 and above.
uint32_t le32(const uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

class Zentrix25v2Model : public ParserFixture {
protected:
    // Collects the return code, both flags and the list from one parseSsidList call, so a test can
    // check them together.
    struct Outcome {
        int result = 0;
        bool start = false;
        bool complete = false;
        AccessoryProtocol::AccessPointList list;
    };

    // Every call feeds a segment to the same model, so segments from earlier calls stay joined
    // until a result completes or is dropped.
    Outcome feedSegment(const Bytes& segment)
    {
        Outcome out;
        out.result = model.parseSsidList(segment.data(), static_cast<uint32_t>(segment.size()), &out.start,
                                         &out.complete, &out.list);
        return out;
    }

    AccessoryProtocolZentrix25_v2 model;
};

TEST(Crc16Arc, KnownCheckValue)
{
    const char* text = "123456789";
    // 0xBB3D is the standard CRC-16/ARC check value over the nine ASCII digits. A null pointer or
    // a zero length gives 0.
    EXPECT_EQ(AccessoryProtocolZentrix25_v2::crc16Arc(reinterpret_cast<const uint8_t*>(text), 9), 0xBB3D);
    EXPECT_EQ(AccessoryProtocolZentrix25_v2::crc16Arc(nullptr, 9), 0);
    EXPECT_EQ(AccessoryProtocolZentrix25_v2::crc16Arc(reinterpret_cast<const uint8_t*>(text), 0), 0);
}

TEST_F(Zentrix25v2Model, DiscoveryStatusAndCommands)
{
    const uint8_t material[16] = {};
    const Bytes packet = Zentrix25v2PacketBuilder::info({}, material, nullptr);
    // The info packet is 72 bytes; one byte fewer gives -2, even with no HardwareInfo to fill.
    ASSERT_EQ(packet.size(), 72u);
    HardwareInfo info;
    ASSERT_EQ(model.parseInfo(packet.data(), 72, &info), 0);
    EXPECT_EQ(info.product, 10);
    EXPECT_TRUE(info.requiresAuthentication);
    EXPECT_TRUE(info.supportsStatus);
    EXPECT_TRUE(info.support_rssi_zoom);
    EXPECT_TRUE(info.supportSsid[1] && info.supportSsid[2]);
    EXPECT_FALSE(info.scansWhileSweeping);
    EXPECT_EQ(model.parseInfo(packet.data(), 71, nullptr), -2);
    const std::string text = model.description();
    EXPECT_EQ(text.rfind("Product Name: Zentrix Moss\n", 0), 0u);
    EXPECT_NE(text.find("spectrum (2.4GHz): Enabled\n"), std::string::npos);
    EXPECT_NE(text.find("Silicon ID: a0b1c2d3e4f5061728394a5b\n"), std::string::npos);

    // Status carries millivolts, so 3712 decodes as 3.712 V. Three bytes give -2, and a four-byte
    // packet of another type gives -4.
    const Bytes status = Zentrix25v2PacketBuilder::status(3712);
    EXPECT_EQ(model.packetLength(status.data(), 4), 4);
    float volts = 0.0f;
    ASSERT_EQ(model.parseStatus(status.data(), 4, &volts), 0);
    EXPECT_FLOAT_EQ(volts, 3.712f);
    EXPECT_EQ(model.parseStatus(status.data(), 3, &volts), -2);
    const Bytes ack = { 0xAA, 0x40, 0, 0 };
    EXPECT_EQ(model.parseStatus(ack.data(), 4, &volts), -4);

    uint8_t buffer[4];
    // The stop command is 4 bytes and the status request 3 bytes, each with its own length in the
    // second byte.
    ASSERT_EQ(model.buildStopCommand(buffer, 4), 4);
    EXPECT_EQ(Bytes(buffer, buffer + 4), (Bytes { 0xAA, 0x04, 0x06, 0x03 }));
    ASSERT_EQ(model.buildStatusRequest(buffer, 4), 3);
    EXPECT_EQ(Bytes(buffer, buffer + 3), (Bytes { 0xAA, 0x03, 0x04 }));
}

TEST_F(Zentrix25v2Model, SettingsCarryBandAndZoom)
{
    uint8_t buffer[12];
    // Band 1 with the channel guide on asks for a zoom window. The span is given high end first to
    // show that the builder orders it.
    atomicStore(state()->spectrum_settings.band, int32_t { 1 });
    {
        RetryLock lock(state()->sweepMutex);
        state()->channelGuideSelected = true;
        state()->channelGuideSpan[0] = 5500.0f;
        state()->channelGuideSpan[1] = 5180.0f;
    }
    // Bytes 8–9 carry the window start 24 and bytes 10–11 its width 252 − 24 = 228, each high byte
    // first. Byte 4 counts commands from 1.
    ASSERT_EQ(model.buildSettingsCommand(buffer, 12, state()), 12);
    // floor(35 × 511 / 720) = 24; ceil(355 × 511 / 720) = 252.
    EXPECT_EQ(Bytes(buffer, buffer + 12), (Bytes { 0xAA, 0x0C, 0x02, 0x53, 1, 1, 0, 1, 0, 24, 0, 228 }));
    // With the guide off and band 0, every zoom field is zero and the counter moves on to 2.
    state()->channelGuideSelected = false;
    atomicStore(state()->spectrum_settings.band, int32_t { 0 });
    ASSERT_EQ(model.buildSettingsCommand(buffer, 12, state()), 12);
    EXPECT_EQ(Bytes(buffer, buffer + 12), (Bytes { 0xAA, 0x0C, 0x02, 0x53, 2, 0, 0, 0, 0, 0, 0, 0 }));
}

TEST_F(Zentrix25v2Model, ScanCommandMasksAndCrc)
{
    const struct {
        int kind;
        Bytes channels;
        uint32_t mask5;
        uint16_t mask2;
    } cases[] = {
        { 0, {}, 0xFFFFFFFF, 0xFFFF },
        { 1, {}, 0, 0xFFFF },
        { 2, {}, 0xFFFFFFFF, 0 },
        { 3, { 6, 36, 165, 200 }, (1u << 0) | (1u << 24), 0x0020 },
        { 3, { 1, 14, 149 }, 1u << 20, 0x2001 },
    };
    // Kind 0 sets both masks, kind 1 only the 2.4 GHz mask and kind 2 only the 5 GHz mask. Kind 3
    // maps the listed channels to bits: 6 goes to bit 5 and 1 and 14 to bits 0 and 13 of the 2.4
    // GHz mask, 36, 149 and 165 go to 5 GHz bits 0, 20 and 24, and 200 sets nothing.
    for (const auto& c : cases) {
        // Filling with 0xEE first means any byte the builder leaves unwritten would stand out
        // against the expected zeros.
        Bytes command(244, 0xEE);
        ASSERT_EQ(model.buildSsidRequest(command.data(), 244, c.kind, c.channels), 244);
        EXPECT_EQ(Bytes(command.begin(), command.begin() + 4), (Bytes { 0xAA, 0x00, 0x07, 0x02 }));
        EXPECT_EQ(le32(command.data() + 4), c.mask5) << c.kind;
        EXPECT_EQ(command[8] | (command[9] << 8), c.mask2) << c.kind;
        EXPECT_EQ(Bytes(command.begin() + 10, command.begin() + 24),
                  (Bytes { 0, 0, 0, 0, 100, 0, 0xFF, 0xFF, 1, 0, 0xFF, 0x00, 0x80, 0x00 }));
        EXPECT_EQ(Bytes(command.begin() + 60, command.begin() + 64), (Bytes { 0, 0, 0xFF, 0xFF }));
        EXPECT_EQ(Bytes(command.begin() + 64, command.begin() + 242), Bytes(178, 0));
        // The CRC covers the first 242 bytes and is stored low byte first in the last two.
        const uint16_t crc = AccessoryProtocolZentrix25_v2::crc16Arc(command.data(), 242);
        EXPECT_EQ(command[242] | (command[243] << 8), crc);
    }
    uint8_t small[243];
    // A buffer one byte short of 244 gets nothing built and returns -1.
    EXPECT_EQ(model.buildSsidRequest(small, 243, 0, {}), -1);
}

TEST_F(Zentrix25v2Model, SegmentLengthsAreBounded)
{
    Bytes header = { 0xAA, 0xE0, 0, 1, 0x11, 0x27, 0, 0 }; // 10001 payload bytes
    // Six bytes do not yet hold the length, so the answer is -1. With eight, a payload over 10000
    // is refused with -99, while exactly 10000 waits for the full 10008 bytes, header included.
    EXPECT_EQ(model.packetLength(header.data(), 6), -1);
    EXPECT_EQ(model.packetLength(header.data(), 8), -99);
    header[4] = 0x10; // 10000
    EXPECT_EQ(model.packetLength(header.data(), 8), -1);
    Bytes whole(10008, 0);
    std::copy(header.begin(), header.end(), whole.begin());
    EXPECT_EQ(model.packetLength(whole.data(), 10008), 10008);
}

TEST_F(Zentrix25v2Model, OneSegmentWithADuplicateBssid)
{
    const Bytes result = Zentrix25v2PacketBuilder::scanResult(
        { heard(kBssidA, "first", 6, -70), heard(kBssidB, "other", 36, -60), heard(kBssidA, "second", 11, -40) });
    // A single segment holds the whole result, so the result completes on this one call.
    const Outcome out = feedSegment(Zentrix25v2PacketBuilder::segment(0, 1, result.data(), result.size()));
    ASSERT_EQ(out.result, 0);
    EXPECT_TRUE(out.complete);
    EXPECT_FALSE(out.start);
    // BSSID A appears twice and keeps its first slot, but its name, RSSI and channel come from the
    // later frame. The channel 36 network lands on band 1.
    ASSERT_EQ(out.list.size(), 2u);
    EXPECT_EQ(name(*out.list[0]), "second"); // the later beacon takes the place
    EXPECT_FLOAT_EQ(out.list[0]->rssi, -40.0f);
    EXPECT_EQ(out.list[0]->primaryChannel, 11);
    EXPECT_EQ(name(*out.list[1]), "other");
    EXPECT_EQ(out.list[1]->band, 1);
}

TEST_F(Zentrix25v2Model, SegmentsJoinInOrderAndALostOneDropsTheResult)
{
    std::vector<Heard> frames;
    for (int i = 0; i < 6; ++i) {
        uint8_t bssid[6] = { 0x02, 0, 0, 0, 0, static_cast<uint8_t>(i) };
        frames.push_back(heard(bssid, "net" + std::to_string(i), 1, -50 - i));
    }
    const Bytes result = Zentrix25v2PacketBuilder::scanResult(frames);
    // A segment size just over a third of the result splits it into three.
    const std::vector<Bytes> segments = Zentrix25v2PacketBuilder::segments(result, result.size() / 3 + 1);
    ASSERT_EQ(segments.size(), 3u);

    Outcome out = feedSegment(segments[0]);
    EXPECT_FALSE(out.complete);
    out = feedSegment(segments[2]); // segment 1 lost
    EXPECT_TRUE(out.complete);
    // Skipping a segment completes the result with nothing in it rather than with a partial list.
    EXPECT_TRUE(out.list.empty());

    // A bad CRC changes nothing: the segment is simply not there.
    Bytes spoiled = segments[1];
    spoiled.back() ^= 0xFF;
    // The spoiled copy of segment 1 is ignored, the good one joins, and its repeat is not added
    // again; none of these finish the result.
    const Bytes* sequence[] = { &segments[0], &spoiled, &segments[1], &segments[1] };
    for (const Bytes* segment : sequence) {
        out = feedSegment(*segment);
        EXPECT_EQ(out.result, 0);
        EXPECT_FALSE(out.complete);
        EXPECT_TRUE(out.list.empty());
    }
    // The repeated segment 1 does not join twice: the result is whole.
    out = feedSegment(segments[2]);
    EXPECT_EQ(out.list.size(), 6u);

    // Feeding all three in order after the previous result ended starts a fresh result and yields
    // all six, each with its own RSSI: net5 is at −55.
    for (const Bytes& segment : segments)
        out = feedSegment(segment);
    EXPECT_TRUE(out.complete);
    ASSERT_EQ(out.list.size(), 6u);
    EXPECT_EQ(name(*out.list[5]), "net5");
    EXPECT_FLOAT_EQ(out.list[5]->rssi, -55.0f);
}

TEST_F(Zentrix25v2Model, MalformedResultsAreDropped)
{
    const Bytes good = Zentrix25v2PacketBuilder::scanResult({ heard(kBssidA, "ok", 6, -50) });
    // Wraps a result in a single segment, optionally marked as a start notice, and returns how
    // many access points come out.
    auto decode = [&](const Bytes& result, bool started = false) {
        return feedSegment(Zentrix25v2PacketBuilder::segment(0, 1, result.data(), result.size(), started)).list.size();
    };
    EXPECT_EQ(decode(good), 1u);
    EXPECT_EQ(decode(good, true), 0u); // a start notice carries no results

    Bytes version = good;
    // Changing the first byte of the result to 2 drops the whole result.
    version[0] = 2;
    EXPECT_EQ(decode(version), 0u);

    // Each length written at bytes 24–27 is too large for the bytes present. 0xFFFFFFE5 is 2^32 −
    // 27, so adding 27 wraps to 0 in 32 bits. size − 27 is one more than the size − 28 bytes that
    // follow the length field.
    for (uint32_t length : { 0xFFFFFFFFu, 0xFFFFFFE5u, static_cast<uint32_t>(good.size() - 27) }) {
        Bytes area = good;
        for (int i = 0; i < 4; ++i)
            area[24 + i] = static_cast<uint8_t>(length >> (8 * i));
        EXPECT_EQ(decode(area), 0u) << length;
    }
    // Cut to 27 bytes, the result does not even hold the whole length field, and nothing is
    // decoded.
    EXPECT_EQ(decode(Bytes(good.begin(), good.begin() + 27)), 0u);

    Bytes probe = good; // a probe response is not a beacon
    probe[28 + 84] = 0x50;
    EXPECT_EQ(decode(probe), 0u);

    Bytes cut = good; // a frame that runs past the area ends the walk
    // Raising this byte by one makes the only frame run past the area, so the walk stops before
    // yielding anything.
    cut[28 + 82] = static_cast<uint8_t>(cut[28 + 82] + 1);
    EXPECT_EQ(decode(cut), 0u);

    Heard tooShort = heard(kBssidA, "", 6, -50);
    // A frame cut to 35 bytes is skipped on its own; the next frame is still decoded.
    tooShort.frame.resize(35);
    EXPECT_EQ(decode(Zentrix25v2PacketBuilder::scanResult({ tooShort, heard(kBssidB, "b", 6, -50) })), 1u);

    // A 40-byte name is kept only up to its first 32 bytes.
    Heard longName = heard(kBssidA, std::string(40, 'n'), 6, -50);
    const Bytes named = Zentrix25v2PacketBuilder::scanResult({ longName });
    const Outcome out = feedSegment(Zentrix25v2PacketBuilder::segment(0, 1, named.data(), named.size()));
    ASSERT_EQ(out.list.size(), 1u);
    EXPECT_EQ(out.list[0]->ssidLength, 32);

    // The header announces 5 payload bytes but only 2 follow, so parsing returns -2. A 7-byte
    // buffer, too short to hold the header, also returns -2.
    const Bytes tiny = { 0xAA, 0xE0, 0, 1, 5, 0, 0, 0, 1, 2 };
    bool start = false, complete = false;
    EXPECT_EQ(model.parseSsidList(tiny.data(), static_cast<uint32_t>(tiny.size()), &start, &complete, nullptr), -2);
    EXPECT_EQ(model.parseSsidList(tiny.data(), 7, &start, &complete, nullptr), -2);
}

} // namespace
