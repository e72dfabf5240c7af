/*
 * Tests the three-band model by building packets with Zentrix6EPacketBuilder and feeding them
 * through the AccessoryProtocolZentrix6E parsers and command builders. Each test first runs
 * discovery, because the later sweep and settings checks read what parseInfo stored. The settings
 * tests write the band and the channel-guide span into the fixture's shared state, then read back
 * bytes at fixed offsets of the 400-byte block.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AccessoryProtocolZentrix6E.h"
#include "AppState.h"
#include "AtomicAccess.h"
#include "BigEndian.h"
#include "HardwareInfo.h"
#include "RetryLock.h"
#include "Zentrix6EPacketBuilder.h"
#include "support/ParserFixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Holds one model for the whole test, so a discovery run early in a test carries through to the
// settings and sweep checks that follow it.
class Zentrix6EModel : public ParserFixture {
protected:
    // Builds an info packet from the given fields and parses it, failing the test at once if
    // parseInfo does not return 0; info may be null when only the model's own record matters.
    void discover(const Zentrix6EPacketBuilder::Info& fields = {}, HardwareInfo* info = nullptr)
    {
        const Bytes packet = Zentrix6EPacketBuilder::info(fields, nullptr);
        ASSERT_EQ(model.parseInfo(packet.data(), static_cast<uint32_t>(packet.size()), info), 0);
    }

    // Pre-fills the buffer with 0xEE so that any byte the builder leaves unwritten stands out
    // against the zeros and values it does write.
    Bytes settings()
    {
        Bytes buffer(400, 0xEE);
        EXPECT_EQ(model.buildSettingsCommand(buffer.data(), 400, state()), 400);
        return buffer;
    }

    // Writes all three guide fields while holding sweepMutex, so a reader holding the same lock
    // never sees a new flag paired with an old span.
    void selectGuide(bool on, float low = 0.0f, float high = 0.0f)
    {
        RetryLock lock(state()->sweepMutex);
        state()->channelGuideSelected = on;
        state()->channelGuideSpan[0] = low;
        state()->channelGuideSpan[1] = high;
    }

    AccessoryProtocolZentrix6E model;
};

// A default info packet should describe a product with 2.4, 5 and 6 GHz bands and 768 sweep points
// at 6 GHz.
TEST_F(Zentrix6EModel, DiscoveryDescribesThreeBands)
{
    Zentrix6EPacketBuilder::Info fields;
    HardwareInfo info;
    discover(fields, &info);
    EXPECT_EQ(info.product, 12);
    EXPECT_TRUE(info.requiresAuthentication);
    EXPECT_FALSE(info.supportsStatus);
    EXPECT_TRUE(info.support_2p4GHz && info.support_5GHz && info.support_6E);
    EXPECT_TRUE(info.support_rssi_zoom);
    EXPECT_FALSE(info.supportsAnySsid());
    EXPECT_EQ(info.silicon_id, "112233445566778899aabbcc");
    EXPECT_EQ(info.sweepPointsPerSpan[HardwareInfo::Band6GHz], 768);
    EXPECT_EQ(info.loggedBins[HardwareInfo::Band6GHz], 768);
    EXPECT_FLOAT_EQ(info.sweepPeriod[HardwareInfo::Band6GHz], 1.75f);
    // 6 GHz takes the 2.4 GHz calibration.
    EXPECT_FLOAT_EQ(info.calibration[HardwareInfo::Cal6GHz].multiplier, 0.5f);
    EXPECT_FLOAT_EQ(info.displayRange[HardwareInfo::Band6GHz].bottom, -105.0f);
    EXPECT_FLOAT_EQ(info.displayRange[HardwareInfo::Band5GHz].bottom, -100.0f);
    // rfind with position 0 only matches at the start, so this checks that the name is the first
    // line of the description.
    EXPECT_EQ(model.description().rfind("Product Name: Zentrix Halo\n", 0), 0u);
    EXPECT_NE(model.description().find("Noise: 6E:-105.00dBm (30)\n"), std::string::npos);

    // Changing only the candidate byte changes the product name that discovery reports.
    fields.candidate = 12;
    discover(fields);
    EXPECT_EQ(model.description().rfind("Product Name: Lumiq Brook\n", 0), 0u);
}

// Short or unknown headers return -1 or -2, while the sizes that are checked come back as whole
// packet lengths.
TEST_F(Zentrix6EModel, PacketLengthsAndTheSixGigahertzSweep)
{
    discover();
    const struct {
        Bytes bytes;
        int length;
    } cases[] = {
        { { 0xAA, 0x00 }, -1 }, { { 0xAA, 0x00, 1, 0 }, 4 }, { { 0xAA, 0xE0, 0 }, -2 }, { { 0xAA, 0x80, 0 }, -2 },
        { { 0xAA, 0x20, 0 }, -2 }, { { 0xAA, 0xC0, 0, 0 }, 4 }, { { 0xAA, 0xA1, 0, 0 }, 4 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(model.packetLength(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())), c.length);

    Bytes raw(768, 100);
    // 768 raw bytes plus a 4-byte header give the 772-byte sweep packet that packetLength and
    // parseSpectrum expect.
    Bytes sweep = Zentrix25PacketBuilder::spectrum(2, raw.data());
    ASSERT_EQ(sweep.size(), 772u);
    EXPECT_EQ(model.packetLength(sweep.data(), 772), 772);
    float bins[768];
    uint32_t count = 0;
    uint8_t band = 0, segment = 0;
    ASSERT_EQ(model.parseSpectrum(sweep.data(), 772, bins, 768, &count, &band, &segment), 0);
    EXPECT_EQ(count, 768u);
    EXPECT_EQ(band, 4);
    // A raw value of 100 with multiplier 0.5 and offset -120 gives 50 - 120 = -70 dBm in the last
    // bin.
    EXPECT_FLOAT_EQ(bins[767], 100 * 0.5f - 120.0f);
    // Changing byte 2 of a valid sweep makes packetLength return -99 instead of a length.
    sweep[2] = 3;
    EXPECT_EQ(model.packetLength(sweep.data(), 772), -99);
}

TEST_F(Zentrix6EModel, SettingsBlockPerBand)
{
    discover();
    // Band 2 is expected to produce the same header and first record as the 2.4 GHz block, with
    // byte 3 holding 1.
    atomicStore(state()->spectrum_settings.band, int32_t { 2 }); // sub-1 GHz: the 2.4 GHz block
    Bytes block = settings();
    EXPECT_EQ(Bytes(block.begin(), block.begin() + 4), (Bytes { 0xAA, 0x90, 0x02, 1 }));
    EXPECT_EQ(Bytes(block.begin() + 4, block.begin() + 28),
              (Bytes { 0x01, 0x00, 0, 0xEC, 0xC4, 0x1E, 0xEE, 0x23, 0x03, 0x7A, 0x2F, 0x00, 0x07, 0, 3, 16, 0, 0, 0x06,
                       0x40, 0, 0, 0, 0 }));
    // Bytes 28 to 387 are zero here because only one record is in use.
    EXPECT_EQ(Bytes(block.begin() + 28, block.begin() + 388), Bytes(360, 0));
    EXPECT_EQ(Bytes(block.begin() + 388, block.end()), (Bytes { 0x01, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0x53 }));

    atomicStore(state()->spectrum_settings.band, int32_t { 1 });
    block = settings();
    EXPECT_EQ(block[3], 2);
    // Band 1 fills eight 24-byte records; the 32-bit value at record offset 16 rises by 90 each
    // time, so record 7 holds 4345 + 630 = 4975.
    for (int r = 0; r < 8; ++r) {
        const uint8_t* record = block.data() + 4 + 24 * r;
        EXPECT_EQ(BigEndian::get16(record), 64);
        EXPECT_EQ(record[6], 0xBC);
        EXPECT_EQ(record[10], 0x1F);
        EXPECT_EQ(record[13], 1);
        EXPECT_EQ(record[15], 10);
        EXPECT_EQ(BigEndian::get32(record + 16), 4345u + 90u * r);
    }
    // The byte straight after the eighth record is zero, so records past the band's count stay
    // empty.
    EXPECT_EQ(block[4 + 24 * 8], 0);
    EXPECT_EQ(BigEndian::get16(block.data() + 388), 512);
    EXPECT_EQ(block[397], 1);
    EXPECT_EQ(block[398], 8);

    atomicStore(state()->spectrum_settings.band, int32_t { 3 });
    block = settings();
    // Band 3 fills twelve records stepping by 100 from 5125, and byte 2 of a record becomes 1 from
    // the tenth record on (r = 9).
    for (int r = 0; r < 12; ++r) {
        const uint8_t* record = block.data() + 4 + 24 * r;
        EXPECT_EQ(record[2], r >= 9 ? 1 : 0);
        EXPECT_EQ(record[6], 0xEE);
        EXPECT_EQ(record[10], 0x0F);
        EXPECT_EQ(BigEndian::get32(record + 16), 5125u + 100u * r);
    }
    EXPECT_EQ(BigEndian::get16(block.data() + 388), 768);
    EXPECT_EQ(block[397], 2);
    EXPECT_EQ(block[398], 12);
    EXPECT_EQ(block[399], 0x53);

    // One byte short of the 400-byte block is refused with -1.
    uint8_t small[399];
    EXPECT_EQ(model.buildSettingsCommand(small, 399, state()), -1);
}

// Byte 396 is the window flag, and bytes 392 and 394 hold the first bin and the bin count, both
// big-endian.
TEST_F(Zentrix6EModel, ZoomWindowFromTheChannelGuide)
{
    discover();
    const struct {
        int32_t band;
        float low;
        float high;
        int flag;
        int first;
        int bins;
    } cases[] = {
        { 0, 2410.0f, 2420.0f, 1, 25, 26 },  // floor(10 × 2.55), ceil(20 × 2.55) − 25
        { 0, 2420.0f, 2410.0f, 1, 25, 26 },  // either order
        { 0, 2300.0f, 2390.0f, 0, 0, 0 },    // both ends clamp to the floor: no window
        { 0, 2450.0f, 2600.0f, 1, 127, 128 }, // the ceiling holds the high end
        { 1, 5145.0f, 5865.0f, 1, 0, 511 },
        { 3, 6000.0f, 6100.0f, 1, 47, 65 },   // floor(75 × 0.639…), ceil(175 × 0.639…) − 47
    };
    for (const auto& c : cases) {
        atomicStore(state()->spectrum_settings.band, c.band);
        selectGuide(true, c.low, c.high);
        const Bytes block = settings();
        EXPECT_EQ(block[396], c.flag) << c.low << "-" << c.high;
        EXPECT_EQ(BigEndian::get16(block.data() + 392), c.first) << c.low << "-" << c.high;
        EXPECT_EQ(BigEndian::get16(block.data() + 394), c.bins) << c.low << "-" << c.high;
    }
    // With the guide cleared, the span left in state no longer opens a window.
    selectGuide(false, 2410.0f, 2420.0f);
    atomicStore(state()->spectrum_settings.band, int32_t { 0 });
    EXPECT_EQ(settings()[396], 0);
}

// The stop command is a fixed 4-byte frame, and the other calls return fixed lengths or -99 here.
TEST_F(Zentrix6EModel, StopCommandAndStubs)
{
    uint8_t buffer[4];
    ASSERT_EQ(model.buildStopCommand(buffer, 4), 4);
    EXPECT_EQ(Bytes(buffer, buffer + 4), (Bytes { 0xAA, 0x04, 0x06, 0x00 }));
    EXPECT_EQ(model.buildStopCommand(buffer, 3), -1);
    EXPECT_EQ(model.handshakeChallengeLength(), 20);
    EXPECT_EQ(model.ssidRequestLength(), 0);
    EXPECT_EQ(model.parseSsidList(buffer, 4, nullptr, nullptr, nullptr), -99);
    EXPECT_EQ(model.statusRequestLength(), 0);
}

} // namespace
