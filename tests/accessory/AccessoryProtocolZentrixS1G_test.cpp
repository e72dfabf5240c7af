/*
 * Tests the sub-1 GHz model. Discovery reads two capability flags from a 40-byte info packet, and
 * those flags decide the bands, the product name and whether spectrum is offered. The other tests
 * cover framing, conversion of a 256-bin sweep, and the 72-byte settings command built from the
 * shared state's sub-band.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "AccessoryProtocolZentrixS1G.h"
#include "AppState.h"
#include "AtomicAccess.h"
#include "HardwareInfo.h"
#include "ZentrixS1GPacketBuilder.h"
#include "support/ParserFixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Each row sets the two capability bytes and gives the name line and band line that the
// description must then contain.
TEST(ZentrixS1GModel, DiscoveryVariantsByCapabilityBytes)
{
    const struct {
        bool band900;
        bool band433;
        const char* name;
        const char* band;
    } cases[] = {
        { true, true, "Product Name: Zentrix Sorrel\n", "Supported Band: 779 - 928 MHz\n" },
        { false, true, "Product Name: Zentrix Fennel\n", "Supported Band: 300 ~ 460 MHz\n" },
        { false, false, "Product Id: 11\n", "Supported Band: \n" },
    };
    for (const auto& c : cases) {
        ZentrixS1GPacketBuilder::Info fields;
        fields.band900MHz = c.band900;
        fields.band433MHz = c.band433;
        const Bytes packet = ZentrixS1GPacketBuilder::info(fields);
        AccessoryProtocolZentrixS1G model;
        HardwareInfo info;
        ASSERT_EQ(model.parseInfo(packet.data(), 40, &info), 0);
        const bool any = c.band900 || c.band433;
        EXPECT_EQ(info.supportSubGHz, any);
        EXPECT_EQ(info.support_900MHz, c.band900);
        EXPECT_EQ(info.support_433MHz, c.band433);
        // The 315 MHz flag follows the 433 MHz capability byte, as this check asserts.
        EXPECT_EQ(info.support_315MHz, c.band433);
        EXPECT_FALSE(info.support_2p4GHz);
        EXPECT_FALSE(model.supportsSsidList());
        EXPECT_EQ(model.supportsSpectrum(), any);
        EXPECT_EQ(info.segmentCounts[1], 1);
        EXPECT_EQ(info.loggedBins[HardwareInfo::Sub1GHz], 256);
        // With neither band the display range stays NaN, and spectrum support is reported as off.
        EXPECT_EQ(std::isnan(info.displayRange[HardwareInfo::Sub1GHz].bottom), !any);
        EXPECT_EQ(model.description().rfind(c.name, 0), 0u);
        EXPECT_NE(model.description().find(c.band), std::string::npos);
    }
}

// Discovery runs first, with a null HardwareInfo, so packetLength knows the sweep size; the cases
// show which types are rejected (-2) and which are only incomplete (-1).
TEST(ZentrixS1GModel, FramingAndSweeps)
{
    AccessoryProtocolZentrixS1G model;
    const Bytes packet = ZentrixS1GPacketBuilder::info({});
    ASSERT_EQ(model.parseInfo(packet.data(), 40, nullptr), 0);
    const struct {
        Bytes bytes;
        int length;
    } cases[] = {
        { { 0xAA, 0xE0, 1, 1 }, -2 }, { { 0xAA, 0x20, 0 }, -2 }, { { 0xAA, 0x80, 0 }, -2 }, { { 0xAA, 0x00 }, -2 },
        { { 0xAA, 0xC0, 0 }, -1 },    { { 0xAA, 0xC0, 0, 0 }, 4 }, { { 0xAA, 0xA2, 0, 0 }, 4 }, { { 0xAA, 0xA0, 0, 0 }, -1 },
        { { 0xAA, 0x60 }, -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(model.packetLength(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())), c.length);

    uint8_t raw[256];
    for (int i = 0; i < 256; ++i)
        raw[i] = static_cast<uint8_t>(i);
    // The trailing 2 comes back as the segment, while the band is reported as 3 whatever segment
    // is passed.
    const Bytes sweep = ZentrixS1GPacketBuilder::spectrum(raw, 2);
    EXPECT_EQ(model.packetLength(sweep.data(), 260), 260);
    float bins[256];
    uint32_t count = 0;
    uint8_t band = 0, segment = 0;
    ASSERT_EQ(model.parseSpectrum(sweep.data(), 260, bins, 256, &count, &band, &segment), 0);
    EXPECT_EQ(count, 256u);
    EXPECT_EQ(band, 3);
    EXPECT_EQ(segment, 2);
    // Raw 0 is lifted to the raw-20 floor before scaling, while bin 100 is above the floor and
    // scales directly: 100 × 0.5 − 130 = −80.
    EXPECT_FLOAT_EQ(bins[0], -120.0f); // 20 × 0.5 − 130
    EXPECT_FLOAT_EQ(bins[100], -80.0f);
    // One byte short gives -2, and a null output array gives -3.
    EXPECT_EQ(model.parseSpectrum(sweep.data(), 259, bins, 256, &count, &band, &segment), -2);
    EXPECT_EQ(model.parseSpectrum(sweep.data(), 260, nullptr, 256, &count, &band, &segment), -3);
}

class ZentrixS1GSettings : public ParserFixture {};

// Bytes 4 and 5 depend only on the sub-band: byte 4 is subBand + 1, and byte 5 follows the
// expected table, which wraps back to 0 for sub-bands 6 and 8.
TEST_F(ZentrixS1GSettings, RegionFromTheSubBand)
{
    AccessoryProtocolZentrixS1G model;
    const uint8_t expected[9] = { 0, 1, 2, 3, 4, 5, 0, 1, 0 };
    std::vector<uint8_t> buffer(72);
    for (uint8_t subBand = 0; subBand < 9; ++subBand) {
        atomicStore(state()->spectrum_settings.subBand, subBand);
        ASSERT_EQ(model.buildSettingsCommand(buffer.data(), 72, state()), 72);
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 6),
                  (Bytes { 0xAA, 0x48, 0x02, 0x53, static_cast<uint8_t>(subBand + 1), expected[subBand] }));
        // The 66 bytes after the header stay zero for every sub-band.
        EXPECT_EQ(Bytes(buffer.begin() + 6, buffer.end()), Bytes(66, 0));
    }
    uint8_t stop[3];
    ASSERT_EQ(model.buildStopCommand(stop, 3), 3);
    EXPECT_EQ(Bytes(stop, stop + 3), (Bytes { 0xAA, 0x03, 0x06 }));
    EXPECT_EQ(model.ssidRequestLength(), 0);
}

} // namespace
