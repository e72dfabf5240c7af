/*
 * Drives the dual-band sweep model's parser with byte packets from a packet builder. Discovery
 * fills a HardwareInfo, then spectrum notices and sweeps, paged access point lists and the
 * settings command are each decoded or built and checked byte for byte. Most tests first run
 * discovery through the fixture's helper, so the model already holds its capabilities when later
 * packets are decoded. The list parser reads the fixture's shared app state, and the settings
 * builder reads the band stored in it before each call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "AccessPoint.h"
#include "AccessoryProtocolZentrix25.h"
#include "AppState.h"
#include "AtomicAccess.h"
#include "HardwareInfo.h"
#include "Zentrix25PacketBuilder.h"
#include "support/ParserFixture.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Record = Zentrix2PacketBuilder::Record;

class Zentrix25Model : public ParserFixture {
protected:
    // Builds an info packet from the given fields and requires parseInfo to return 0. Being a void
    // helper it may use ASSERT, which on failure ends only this helper, not the calling test.
    void discover(const Zentrix25PacketBuilder::Info& fields = {}, HardwareInfo* info = nullptr)
    {
        const Bytes packet = Zentrix25PacketBuilder::info(fields);
        ASSERT_EQ(model.parseInfo(packet.data(), static_cast<uint32_t>(packet.size()), info), 0);
    }

    // Builds one list page with its start flag cleared and decodes it. EXPECT is used because
    // ASSERT cannot sit in a function that returns a value. The start and complete flags are
    // copied out only when the caller passes somewhere to put them.
    AccessoryProtocol::AccessPointList parse(const std::vector<Record>& records, bool* complete = nullptr,
                                             bool* start = nullptr)
    {
        const Bytes packet = Zentrix25PacketBuilder::ssidList(records, false);
        AccessoryProtocol::AccessPointList list;
        bool s = false, c = false;
        EXPECT_EQ(model.parseSsidList(packet.data(), static_cast<uint32_t>(packet.size()), &s, &c, &list), 0);
        if (complete)
            *complete = c;
        if (start)
            *start = s;
        return list;
    }

    AccessoryProtocolZentrix25 model;
};

TEST_F(Zentrix25Model, DiscoveryFieldsFollowTheCapabilityBytes)
{
    Zentrix25PacketBuilder::Info fields;
    fields.band5GHz = false;
    HardwareInfo info;
    discover(fields, &info);
    EXPECT_EQ(info.product, 7);
    EXPECT_EQ(info.silicon_id, "a0b1c2d3e4f5061728394a5b");
    EXPECT_TRUE(info.support_2p4GHz);
    EXPECT_FALSE(info.support_5GHz);
    EXPECT_TRUE(info.supportSsid[1]);
    EXPECT_FALSE(info.supportSsid[2]);
    EXPECT_FALSE(info.scansWhileSweeping);
    EXPECT_FALSE(info.requiresAuthentication);
    EXPECT_TRUE(info.timeScales.empty());
    // With 5 GHz turned off, the 5 GHz point count is still reported as 512, while below the 5 GHz
    // calibration multiplier is NaN and its noise floor is 0.
    EXPECT_EQ(info.sweepPointsPerSpan[HardwareInfo::Band5GHz], 512);
    EXPECT_FLOAT_EQ(info.displayRange[HardwareInfo::Band2_4GHz].bottom, -105.0f); // 30 × 0.5 − 120
    EXPECT_FLOAT_EQ(info.calibration[HardwareInfo::Cal2_4GHz].multiplier, 0.5f);
    EXPECT_EQ(info.noiseFloor[HardwareInfo::Band2_4GHz], 30);
    EXPECT_TRUE(std::isnan(info.calibration[HardwareInfo::Cal5GHz].multiplier));
    EXPECT_EQ(info.noiseFloor[HardwareInfo::Band5GHz], 0);
    EXPECT_TRUE(model.supportsSpectrum());
    EXPECT_TRUE(model.supportsSsidList());
    // The description shows the same choices: 5 GHz spectrum disabled, and the 2.4 GHz noise floor
    // given both in dBm, 30 × 0.5 − 120 = −105, and as the raw level 30.
    EXPECT_NE(model.description().find("Spectrum (5GHz): Disabled\n"), std::string::npos);
    EXPECT_NE(model.description().find("Noise: 2.4GHz:-105.00000dBm (30)\n"), std::string::npos);
}

TEST_F(Zentrix25Model, SpectrumNoticesAndSweeps)
{
    discover();
    const Bytes notice = { 0xAA, 0xA1, 0, 0 };
    EXPECT_EQ(model.packetLength(notice.data(), 4), 4);
    float bins[768];
    // count starts at 9 so that the check below proves a notice resets it to 0 rather than leaving
    // it untouched.
    uint32_t count = 9;
    uint8_t band = 0, segment = 0;
    ASSERT_EQ(model.parseSpectrum(notice.data(), 4, bins, 768, &count, &band, &segment), 0);
    EXPECT_EQ(count, 0u);

    Bytes raw(512);
    for (size_t i = 0; i < raw.size(); ++i)
        raw[i] = static_cast<uint8_t>(i);
    // The framing of segment 1 depends on where a read ends: 4 bytes held
    // are a notice, more are a sweep by its band byte.
    Bytes sweep = Zentrix25PacketBuilder::spectrum(1, raw.data(), 1);
    EXPECT_EQ(model.packetLength(sweep.data(), 4), 4);
    // With 5 bytes held the band byte is readable and marks a sweep, so the answer stays -1 until
    // all 516 bytes (512 bins plus 4 header bytes) are in.
    EXPECT_EQ(model.packetLength(sweep.data(), 5), -1);
    EXPECT_EQ(model.packetLength(sweep.data(), static_cast<uint32_t>(sweep.size())), 516);
    ASSERT_EQ(model.parseSpectrum(sweep.data(), 516, bins, 768, &count, &band, &segment), 0);
    EXPECT_EQ(count, 512u);
    EXPECT_EQ(band, 2);
    EXPECT_EQ(segment, 1);
    // Segment 1 decodes at 0.4 per step from −110. Bin 0, from raw 0, reads as the level 25, which
    // is −100 dBm, while byte 300 holds 44 and gives 44 × 0.4 − 110 = −92.4.
    EXPECT_FLOAT_EQ(bins[0], 25 * 0.4f - 110.0f);
    EXPECT_FLOAT_EQ(bins[300], static_cast<uint8_t>(300) * 0.4f - 110.0f);

    sweep = Zentrix25PacketBuilder::spectrum(0, raw.data());
    // Segment 0 is 256 bins in a 260-byte packet on band 1, scaled 0.5 per step from −120, so raw
    // 255 gives 7.5. Passing one byte short returns -2.
    ASSERT_EQ(model.parseSpectrum(sweep.data(), 260, bins, 768, &count, &band, &segment), 0);
    EXPECT_EQ(count, 256u);
    EXPECT_EQ(band, 1);
    EXPECT_FLOAT_EQ(bins[255], 255 * 0.5f - 120.0f);
    EXPECT_EQ(model.parseSpectrum(sweep.data(), 259, bins, 768, &count, &band, &segment), -2);

    sweep[2] = 2; // no third band on this model
    // Both the length check and the parse refuse the unknown band with -99 rather than waiting for
    // more bytes.
    EXPECT_EQ(model.packetLength(sweep.data(), static_cast<uint32_t>(sweep.size())), -99);
    EXPECT_EQ(model.parseSpectrum(sweep.data(), 260, bins, 768, &count, &band, &segment), -99);

    // Twenty-one records is one more than a full page, so the length check rejects the list with
    // -99 as soon as four header bytes are readable. With only three bytes it still answers -1.
    std::vector<Record> many(21);
    const Bytes list = Zentrix25PacketBuilder::ssidList(many, false);
    EXPECT_EQ(model.packetLength(list.data(), 4), -99);
    EXPECT_EQ(model.packetLength(list.data(), 3), -1);
}

TEST_F(Zentrix25Model, WideChannelsFromTheCentreSegments)
{
    discover();
    const struct {
        uint8_t segment0;
        uint8_t segment1;
        uint8_t mode;
        int width;
    } cases[] = {
        { 42, 0, 0x1C, 80 },    { 155, 255, 0x1C, 80 }, { 50, 0, 0x1C, 160 }, { 114, 0, 0x1C, 160 },
        { 42, 58, 0x1C, 160 },  { 42, 36, 0x1C, 40 },   { 36, 0, 0x1C, 40 },   { 42, 0, 0x0C, 40 },
        { 0, 50, 0x1C, 40 },
    };
    // Every 5 GHz record sits on channel 36 with HT info 3 << 10, which on its own gives 40. Only
    // mode 0x1C lets the centre segments change that: 42/58 gives 160 while 42/36 stays 40, and
    // mode 0x0C keeps 40 for 42/0.
    for (const auto& c : cases) {
        Record record;
        record.band5GHz = true;
        record.channel = 36;
        record.htInfo = 3 << 10;
        record.mode = c.mode;
        record.centreSegment0 = c.segment0;
        record.centreSegment1 = c.segment1;
        const AccessoryProtocol::AccessPointList list = parse({ record });
        ASSERT_EQ(list.size(), 1u);
        // The segments reach the access point unchanged whatever width they produce; the streamed
        // values name the row that failed.
        EXPECT_EQ(list[0]->width, c.width) << int(c.segment0) << "/" << int(c.segment1) << " mode " << int(c.mode);
        EXPECT_EQ(list[0]->centreSegment0, c.segment0);
        EXPECT_EQ(list[0]->centreSegment1, c.segment1);
    }
    Record twoGhz; // the same segments on 2.4 GHz leave the width
    twoGhz.htInfo = 3 << 10;
    twoGhz.mode = 0x1C;
    twoGhz.centreSegment0 = 42;
    EXPECT_EQ(parse({ twoGhz })[0]->width, 40);
}

TEST_F(Zentrix25Model, ListPagesSkipEmptyRecordsAndRenameDemoNetworks)
{
    discover();
    Record good;
    // Mode 0x3F comes out as phyModes 0x1F, so only the low five bits are kept.
    good.mode = 0x3F;
    Record noBssid;
    // An all-zero BSSID, channel 0 and channel 255 each mark a record the parser skips, leaving
    // only good and demo in the list.
    std::fill(std::begin(noBssid.bssid), std::end(noBssid.bssid), 0);
    Record channel0;
    channel0.channel = 0;
    Record channel255;
    channel255.channel = 255;
    Record demo;
    const uint8_t demoBssid[6] = { 0xE0, 0x91, 0xF5, 0x76, 0x83, 0x23 };
    std::copy(demoBssid, demoBssid + 6, demo.bssid);
    // With no accessory connected, the parser replaces this BSSID's name with Free WiFi: nine
    // bytes followed by a zero. Once connected, it keeps the recorded name.
    demo.ssid = "recorded name";

    bool complete = false, start = true;
    AccessoryProtocol::AccessPointList list = parse({ good, noBssid, channel0, channel255, demo }, &complete, &start);
    // Fewer than 20 records end the list, and start follows the cleared start bit the helper
    // builds with.
    EXPECT_TRUE(complete);
    EXPECT_FALSE(start);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->phyModes, 0x1F);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(list[1]->ssid), list[1]->ssidLength), "Free WiFi");
    EXPECT_EQ(list[1]->ssid[9], 0);

    state()->accessoryConnected = true;
    list = parse({ demo });
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(list[0]->ssid), list[0]->ssidLength), "recorded name");

    // A full page of 20 means more pages follow.
    parse(std::vector<Record>(20), &complete);
    EXPECT_FALSE(complete);

    // A start packet holds no records, so its four header bytes are the whole packet, and they
    // parse with s set.
    const Bytes started = Zentrix25PacketBuilder::ssidList({}, true);
    bool s = false, c = false;
    ASSERT_EQ(model.parseSsidList(started.data(), 4, &s, &c, &list), 0);
    EXPECT_TRUE(s);
}

TEST_F(Zentrix25Model, SettingsCarryTheBand)
{
    uint8_t buffer[8];
    const struct {
        int32_t band;
        uint8_t byte5;
    } cases[] = { { 0, 0 }, { 1, 1 }, { 2, 0 }, { 3, 0 } };
    // Byte 4 counts settings commands from 1 across calls. Byte 5 is 1 only for band 1; bands 0, 2
    // and 3 all give 0.
    uint8_t counter = 0;
    for (const auto& c : cases) {
        atomicStore(state()->spectrum_settings.band, c.band);
        ASSERT_EQ(model.buildSettingsCommand(buffer, 8, state()), 8);
        EXPECT_EQ(Bytes(buffer, buffer + 8), (Bytes { 0xAA, 0x08, 0x02, 0x53, ++counter, c.byte5, 0, 0 }));
    }
    // This model has no power sampling: the request length is 0, building a request returns -1 and
    // power samples are refused with -99.
    EXPECT_EQ(model.powerRequestLength(), 0);
    EXPECT_EQ(model.buildPowerRequest(buffer, 8), -1);
    uint32_t count = 0;
    uint8_t segment = 0;
    bool triggered = false;
    EXPECT_EQ(model.parsePowerSamples(buffer, 8, nullptr, 0, &count, &segment, &triggered), -99);
}

} // namespace
