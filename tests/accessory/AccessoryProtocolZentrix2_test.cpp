/*
 * Tests the sweep-and-power model through builder-made bytes. Covered are discovery into
 * HardwareInfo, spectrum and power-block scaling, the packet length answer for each packet type,
 * the 64-byte access point records with their security flags, and the settings command built from
 * app state. Spectrum, power and record tests run on a model that has first parsed an info packet,
 * while framing and short commands use a fresh one. Settings bytes follow display mode and trigger
 * choices, so that test changes fields in sequence and checks the 20-byte command after each
 * change.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "AccessPoint.h"
#include "AccessoryProtocolZentrix2.h"
#include "AppState.h"
#include "AtomicAccess.h"
#include "HardwareInfo.h"
#include "Zentrix2PacketBuilder.h"
#include "support/ParserFixture.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Record = Zentrix2PacketBuilder::Record;

// Returns a model that has parsed a builder-made info packet. EXPECT is used rather than ASSERT
// because the function returns a value.
AccessoryProtocolZentrix2 discovered(const Zentrix2PacketBuilder::Info& fields = {}, HardwareInfo* info = nullptr)
{
    AccessoryProtocolZentrix2 model;
    const Bytes packet = Zentrix2PacketBuilder::info(fields);
    EXPECT_EQ(model.parseInfo(packet.data(), static_cast<uint32_t>(packet.size()), info), 0);
    return model;
}

TEST(Zentrix2Model, DiscoveryFillsTheHardwareDescription)
{
    Zentrix2PacketBuilder::Info fields;
    fields.powerOffset = 0.0f; // the model takes 5 dB off
    HardwareInfo info;
    AccessoryProtocolZentrix2 model = discovered(fields, &info);

    EXPECT_EQ(info.product, 6);
    EXPECT_EQ(info.fpga_protocol, 3);
    EXPECT_EQ(info.fpga_version, 7);
    EXPECT_EQ(info.silicon_id, "0123456789abcdef1032547698badcfe5a");
    EXPECT_TRUE(info.support_2p4GHz);
    EXPECT_FALSE(info.supportSsid[0]);
    EXPECT_TRUE(info.supportSsid[1]);
    EXPECT_TRUE(info.scansWhileSweeping);
    EXPECT_FALSE(info.requiresAuthentication);
    EXPECT_EQ(info.powerSamplesPerBlock, 1000);
    EXPECT_EQ(info.timeScales.size(), 18u);
    EXPECT_EQ(info.fastTimeScaleCount, 4);
    // With a 0 dB offset sent, the stored power calibration offset and the bottom of the power
    // range are both −5.
    EXPECT_FLOAT_EQ(info.calibration[HardwareInfo::CalPower].offset, -5.0f);
    EXPECT_FLOAT_EQ(info.powerRange.bottom, -5.0f);
    EXPECT_FLOAT_EQ(info.powerRange.top, 0.0f); // the range straddles 0 dBm
    // Noise floor 20 × 0.5 − 120 = −110 dBm: 256 − 20 levels.
    EXPECT_EQ(info.densityLevels[HardwareInfo::Band2_4GHz], 236);
    EXPECT_FLOAT_EQ(info.displayRange[HardwareInfo::Band2_4GHz].bottom, -110.0f);
    // The top of the 2.4 GHz display range is the highest raw level, 255 × 0.5 − 120 = 7.5; the 5
    // GHz range stays NaN.
    EXPECT_FLOAT_EQ(info.displayRange[HardwareInfo::Band2_4GHz].top, 7.5f);
    EXPECT_TRUE(std::isnan(info.displayRange[HardwareInfo::Band5GHz].bottom));
    EXPECT_EQ(model.description().rfind("Product Name: Zentrix-Crest Duo\n", 0), 0u);

    Zentrix2PacketBuilder::Info other;
    other.product = 7;
    const Bytes packet = Zentrix2PacketBuilder::info(other);
    // An info packet for another product is refused with -99 once all 60 bytes are there; at 59
    // bytes the answer is still -2.
    EXPECT_EQ(model.parseInfo(packet.data(), 60, nullptr), -99);
    EXPECT_EQ(model.parseInfo(packet.data(), 59, nullptr), -2);
}

TEST(Zentrix2Model, SpectrumAndPowerDecoding)
{
    AccessoryProtocolZentrix2 model = discovered();
    uint8_t raw[1000];
    for (int i = 0; i < 1000; ++i)
        raw[i] = static_cast<uint8_t>(i % 256);

    const Bytes sweep = Zentrix2PacketBuilder::spectrum(raw);
    float bins[256];
    uint32_t count = 0;
    // segment starts at 9 to show that the decode sets it to 0.
    uint8_t band = 0, segment = 9;
    ASSERT_EQ(model.parseSpectrum(sweep.data(), 260, bins, 256, &count, &band, &segment), 0);
    EXPECT_EQ(count, 256u);
    EXPECT_EQ(band, 1);
    EXPECT_EQ(segment, 0);
    EXPECT_FLOAT_EQ(bins[0], -110.0f); // raised to the noise floor
    EXPECT_FLOAT_EQ(bins[200], 200 * 0.5f - 120.0f);
    // A bin buffer of 255, one short of the 256 bins, returns -2.
    EXPECT_EQ(model.parseSpectrum(sweep.data(), 260, bins, 255, &count, &band, &segment), -2);

    const Bytes block = Zentrix2PacketBuilder::powerBlock(raw, true);
    // 1000 samples occupy 1254 bytes. Each sample decodes as raw × 0.25 − 70, so sample 999,
    // holding raw 231, gives −12.25.
    ASSERT_EQ(block.size(), 1254u);
    std::vector<float> samples(1000);
    bool triggered = false;
    ASSERT_EQ(model.parsePowerSamples(block.data(), 1254, samples.data(), 1000, &count, &segment, &triggered), 0);
    EXPECT_EQ(count, 1000u);
    EXPECT_TRUE(triggered);
    EXPECT_FLOAT_EQ(samples[999], (999 % 256) * 0.25f - 70.0f);
    // One byte short of the block returns -2.
    EXPECT_EQ(model.parsePowerSamples(block.data(), 1253, samples.data(), 1000, &count, &segment, &triggered), -2);
}

TEST(Zentrix2Model, PacketLengthsWaitForWholeLists)
{
    AccessoryProtocolZentrix2 model;
    Bytes list = Zentrix2PacketBuilder::ssidList({ Record(), Record(), Record() }, 0);
    // A list packet is 4 header bytes plus 64 per record, so three records make 196. With only 150
    // held, the length check says -1 and parsing says -2.
    EXPECT_EQ(model.packetLength(list.data(), static_cast<uint32_t>(list.size())), 3 * 64 + 4);
    EXPECT_EQ(model.packetLength(list.data(), 150), -1);
    bool start = false, complete = false;
    AccessoryProtocol::AccessPointList out;
    EXPECT_EQ(model.parseSsidList(list.data(), 150, &start, &complete, &out), -2);

    const struct {
        Bytes bytes;
        int length;
    } cases[] = {
        { { 0xAA, 0x20 }, -1 },   { { 0xAA, 0x40, 0 }, 3 },   { { 0xAA, 0x60 }, -1 }, { { 0xAA, 0xC0, 0, 0 }, 4 },
        { { 0xAA, 0x00 }, -2 },   { { 0xAA, 0x80 }, -2 },  { { 0x55, 0x40 }, -3 }, { { 0xAA, 0xE0 }, -1 },
    };
    // The rows show the answers by second byte: 0x40 packets are 3 bytes and 0xC0 packets 4, 0x20,
    // 0x60 and 0xE0 give -1 at two bytes, and 0x00 and 0x80 give -2. A first byte other than 0xAA
    // gives -3.
    for (const auto& c : cases)
        EXPECT_EQ(model.packetLength(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())), c.length);
}

TEST(Zentrix2Model, AccessPointRecords)
{
    AccessoryProtocolZentrix2 model = discovered();
    Record open;
    open.ssid = "cafe";
    open.rssi = -61;
    open.htInfo = (3 << 10) | (2 << 8); // 40 MHz, secondary below
    // networkType 1 comes out as bssType 0, and mode 4 passes through as phyModes 4.
    open.networkType = 1;
    open.mode = 4;
    Record broken = open;
    // A record with its checksum error flag set is dropped, and a line naming its index 1 is
    // printed to stdout.
    broken.checksumError = 1;
    Record hidden;
    // A name of five zero bytes is reported with length 0, and mode 9 yields phyModes 0.
    hidden.ssid = std::string(5, '\0');
    hidden.band5GHz = true;
    hidden.securityFlags = 0x00100006;
    hidden.mode = 9;
    Record longName;
    longName.ssid = std::string(32, 'x');
    // The record claims 40 name bytes but holds 32, and its all-ones security flags map to -1 for
    // both security and cipher.
    longName.ssidLength = 40;
    longName.securityFlags = 0xFFFFFFFF;

    const Bytes packet = Zentrix2PacketBuilder::ssidList({ open, broken, hidden, longName }, 1);
    bool start = false, complete = false;
    AccessoryProtocol::AccessPointList list;
    // Stdout is captured to check the checksum message the parser prints.
    testing::internal::CaptureStdout();
    ASSERT_EQ(model.parseSsidList(packet.data(), static_cast<uint32_t>(packet.size()), &start, &complete, &list), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "!!!!!SSID: 1 Checksum failed.\n");
    EXPECT_TRUE(start);
    EXPECT_TRUE(complete);
    ASSERT_EQ(list.size(), 3u);

    const AccessPoint& a = *list[0];
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.ssid), a.ssidLength), "cafe");
    EXPECT_FLOAT_EQ(a.rssi, -61.0f);
    EXPECT_EQ(a.width, 40);
    EXPECT_EQ(a.secondaryPosition, 2);
    EXPECT_EQ(a.bssType, 0);
    EXPECT_EQ(a.band, 0);
    EXPECT_EQ(a.phyModes, 4);
    EXPECT_EQ(a.primaryChannel, 6);
    EXPECT_EQ(a.security, 0);
    EXPECT_EQ(a.cipher, 0);
    EXPECT_EQ(a.maxRate, 54000);

    const AccessPoint& h = *list[1];
    EXPECT_EQ(h.ssidLength, 0);
    EXPECT_EQ(h.band, 1);
    EXPECT_EQ(h.phyModes, 0);
    EXPECT_EQ(h.security, 1);
    EXPECT_EQ(h.cipher, 3);

    const AccessPoint& l = *list[2];
    EXPECT_EQ(l.ssidLength, 32); // never more than the record holds
    EXPECT_EQ(l.security, -1);
    EXPECT_EQ(l.cipher, -1);

    // An empty list with start byte 0 is a whole 4-byte packet. It parses as complete, with no
    // records and start cleared.
    const Bytes empty = Zentrix2PacketBuilder::ssidList({}, 0);
    list.clear();
    complete = false;
    ASSERT_EQ(model.parseSsidList(empty.data(), 4, &start, &complete, &list), 0);
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(complete);
    EXPECT_FALSE(start);
}

TEST(Zentrix2Model, SecurityAndCipherFlags)
{
    AccessoryProtocolZentrix2 model = discovered();
    const struct {
        uint32_t flags;
        int security;
        int cipher;
    } cases[] = {
        { 0, 0, 0 },           { 0xFFFFFFFF, -1, -1 }, { 0x00100006, 1, 3 }, { 0x00100000, 1, 0 },
        { 0x00200002, 3, 1 },  { 0x00400004, 4, 2 },   { 0x00000001, 2, -1 }, { 0x00600000, 3, -1 },
        { 0x00000008, -1, -1 },
    };
    // Each row sends one record with only the flags set. 0x00100000 alone gives security 1; 0x2
    // gives cipher 1, 0x4 gives 2, and both together give 3. The two security bits of 0x00600000
    // give 3 with cipher -1, and 0x00000008 or all ones give -1 for both.
    for (const auto& c : cases) {
        Record record;
        record.securityFlags = c.flags;
        const Bytes packet = Zentrix2PacketBuilder::ssidList({ record }, 0);
        AccessoryProtocol::AccessPointList list;
        bool start = false, complete = false;
        ASSERT_EQ(model.parseSsidList(packet.data(), static_cast<uint32_t>(packet.size()), &start, &complete, &list), 0);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0]->security, c.security) << std::hex << c.flags;
        EXPECT_EQ(list[0]->cipher, c.cipher) << std::hex << c.flags;
    }
}

class Zentrix2Settings : public ParserFixture {};

TEST_F(Zentrix2Settings, CommandBytesByDisplay)
{
    AccessoryProtocolZentrix2 model = discovered();
    PowerSettings& power = state()->power_setting;
    uint8_t buffer[20];

    // Display mode 1 with time scale 9 fills only bytes 4 and 5: the counter, starting at 1, and
    // the scale code 8.
    atomicStore(state()->common_settings.display_mode, uint8_t { 1 });
    atomicStore(power.timeScaleIndex, int32_t { 9 });
    ASSERT_EQ(model.buildSettingsCommand(buffer, 20, state()), 20);
    EXPECT_EQ(Bytes(buffer, buffer + 20),
              (Bytes { 0xAA, 0x14, 0x02, 0x53, 1, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }));

    // Rolling display: the decimation reference scale stands for the index.
    atomicStore(state()->common_settings.display_mode, uint8_t { 0 });
    atomicStore(power.timeScaleIndex, int32_t { 2 });
    ASSERT_EQ(model.buildSettingsCommand(buffer, 20, state()), 20);
    EXPECT_EQ(Bytes(buffer, buffer + 20),
              (Bytes { 0xAA, 0x14, 0x02, 0x53, 2, 13, 0, 0, 0, 2, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1 }));

    // Triggered, power trigger at −30 dBm: (−30 + 70) / 0.25 = 160 raw steps;
    // 10 ms/div over 1000 samples: pre = 0.05 s × 10,000 /s = 500.
    atomicStore(power.timeScaleIndex, int32_t { 6 });
    atomicStore(power.analogLevel, -30.0f);
    atomicStore(power.analogSlope, uint8_t { 1 });
    atomicStore(power.triggerPower, uint8_t { 1 });
    atomicStore(power.triggerAuto, uint8_t { 0 });
    atomicStore(power.triggerPosition, 0.0f);
    atomicStore(power.triggerHoldoff, 0.0f);
    // Byte 7 holds the 160 raw trigger steps, and bytes 14–15 and 18–19 each hold the count 500,
    // high byte first, as 0x01 0xF4.
    ASSERT_EQ(model.buildSettingsCommand(buffer, 20, state()), 20);
    EXPECT_EQ(Bytes(buffer, buffer + 20),
              (Bytes { 0xAA, 0x14, 0x02, 0x53, 3, 11, 0, 160, 1, 0, 0, 0, 0, 0, 0x01, 0xF4, 0, 0, 0x01, 0xF4 }));

    // Digital trigger: type + 1 and both sources.
    atomicStore(power.triggerPower, uint8_t { 0 });
    atomicStore(power.digitalType, uint8_t { 2 });
    atomicStore(power.digitalSource1, uint8_t { 3 });
    atomicStore(power.digitalSource2, uint8_t { 5 });
    atomicStore(power.digitalSlope2, uint8_t { 1 });
    ASSERT_EQ(model.buildSettingsCommand(buffer, 20, state()), 20);
    // Byte 8 is the type plus one, 2 + 1 = 3, and byte 11 packs source 2 above source 1: 5 × 16 +
    // 3 = 0x53. Byte 7 drops back to 0 with the power trigger off.
    EXPECT_EQ(Bytes(buffer + 6, buffer + 12), (Bytes { 0, 0, 3, 0, 3, 0x53 }));

    // A 19-byte buffer cannot hold the 20-byte command, so the build returns -1.
    EXPECT_EQ(model.buildSettingsCommand(buffer, 19, state()), -1);
}

TEST(Zentrix2Model, ShortCommands)
{
    AccessoryProtocolZentrix2 model;
    uint8_t buffer[3];
    const struct {
        // Member function pointers let one loop run each 3-byte builder and check its code byte.
        int (AccessoryProtocolZentrix2::*build)(uint8_t*, uint32_t);
        uint8_t code;
    } cases[] = {
        { &AccessoryProtocolZentrix2::buildPowerRequest, 1 },
        { &AccessoryProtocolZentrix2::buildSpectrumRequest, 5 },
        { &AccessoryProtocolZentrix2::buildStopCommand, 6 },
    };
    for (const auto& c : cases) {
        ASSERT_EQ((model.*c.build)(buffer, 3), 3);
        EXPECT_EQ(Bytes(buffer, buffer + 3), (Bytes { 0xAA, 3, c.code }));
    }
    // Even with kind 3 and a channel list given, the scan request is just 3 bytes with code 7.
    ASSERT_EQ(model.buildSsidRequest(buffer, 3, 3, { 1, 6 }), 3);
    EXPECT_EQ(Bytes(buffer, buffer + 3), (Bytes { 0xAA, 3, 7 }));
    // This model has no handshake or status request: building the challenge returns -1 and the
    // status length is 0.
    EXPECT_EQ(model.buildHandshakeChallenge(buffer, 3), -1);
    EXPECT_EQ(model.statusRequestLength(), 0);
}

} // namespace
