/*
 * Tests the 2.4 GHz model that supports both power and spectrum. A 68-byte info packet from
 * ZentrixPacketBuilder fills HardwareInfo and the model's own calibration, so every parse and
 * build test runs discovery first. The spectrum and power parsers then turn raw bytes into dBm
 * with a fixed spectrum pair and the discovered power pair. The settings tests write power-trigger
 * fields into the shared application state and compare the whole 32-byte command against a default
 * frame with some bytes changed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "AccessoryProtocolZentrix.h"
#include "AppState.h"
#include "HardwareInfo.h"
#include "ZentrixPacketBuilder.h"
#include "support/ParserFixture.h"

namespace {

using Bytes = std::vector<uint8_t>;
// Used to check that NaN levels, positions and holdoffs fall back to default bytes rather than
// carrying through.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The cast wraps values past 255, so range(250, 10) ends with 0 to 3.
Bytes range(int first, int count)
{
    Bytes out;
    for (int i = 0; i < count; ++i)
        out.push_back(static_cast<uint8_t>(first + i));
    return out;
}

// A bad first byte gives -3, an incomplete packet gives -1, and types this model does not handle
// give -2.
TEST(ZentrixModel, PacketLengthsByType)
{
    AccessoryProtocolZentrix model;
    struct Case {
        Bytes bytes;
        int length;
    };
    const Bytes info = ZentrixPacketBuilder::info({});
    const Case cases[] = {
        { { 0xAA }, -1 },
        { { 0xAB, 0x40, 0 }, -3 },
        { { 0xAA, 0x40, 0 }, 3 },
        { { 0xAA, 0x20, 0 }, -1 },          // power packet not yet whole
        { range(0, 62), -3 },
        { { 0xAA, 0x00, 0 }, -2 },          // handshake: not defined here
        { { 0xAA, 0x80, 0 }, -2 },          // status
        { { 0xAA, 0xC0, 0 }, -2 },          // stop acknowledgement
        { { 0xAA, 0xE0, 0 }, -2 },          // access-point list
        { info, 68 },
        { Bytes(info.begin(), info.end() - 1), -1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(model.packetLength(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())), c.length);
    // With type byte 0x35 the length comes out as 62, the full buffer here.
    Bytes power(62, 0);
    power[0] = 0xAA;
    power[1] = 0x35;
    EXPECT_EQ(model.packetLength(power.data(), 62), 62);
    // Type byte 0xA1 reports a 52-byte segment even when 60 bytes are buffered, so extra bytes are
    // left for the next packet.
    Bytes spectrum(60, 0);
    spectrum[0] = 0xAA;
    spectrum[1] = 0xA1;
    EXPECT_EQ(model.packetLength(spectrum.data(), 60), 52);
}

TEST(ZentrixModel, DiscoveryFillsTheHardwareDescription)
{
    AccessoryProtocolZentrix model;
    HardwareInfo info;
    const Bytes packet = ZentrixPacketBuilder::info({});
    ASSERT_EQ(model.parseInfo(packet.data(), 68, &info), 0);

    EXPECT_EQ(info.product, 2);
    EXPECT_EQ(info.version, 3);
    EXPECT_EQ(info.candidate, 1);
    EXPECT_EQ(info.triggerCount, 2);
    EXPECT_EQ(info.samplesPerMicrosecond, 1);
    EXPECT_EQ(info.fpga_protocol, 4);
    EXPECT_EQ(info.fpga_version, 5);
    EXPECT_TRUE(info.support_2p4GHz);
    EXPECT_TRUE(info.support_power);
    EXPECT_FALSE(info.support_5GHz || info.supportSubGHz || info.supportsAnySsid() || info.supportsStatus);
    EXPECT_TRUE(info.supportsAttenuation);
    EXPECT_TRUE(info.scansWhileSweeping);
    EXPECT_TRUE(info.polled);
    EXPECT_EQ(info.silicon_id, "0");
    EXPECT_EQ(info.attenuationStepCount, 8);
    EXPECT_FLOAT_EQ(info.calib_attenuation[7], 28.7f);
    EXPECT_EQ(info.discoveryWord, 0x01020304u);
    EXPECT_EQ(std::vector<int>(info.segmentCounts, info.segmentCounts + 5), (std::vector<int> { 6, 0, 2, 0, 1 }));
    EXPECT_EQ(info.sweepPointsPerSpan[HardwareInfo::Band2_4GHz], 100);
    EXPECT_EQ(info.loggedBins[HardwareInfo::Band2_4GHz], 96);
    EXPECT_EQ(info.powerSamplesPerBlock, 240);
    // As the existing comment states, the 2.4 GHz density levels are 256 minus the raw noise floor
    // of 20, giving 236.
    EXPECT_EQ(info.densityLevels[HardwareInfo::Band2_4GHz], 236); // 256 - raw noise floor 20
    EXPECT_FLOAT_EQ(info.sweepPeriod[HardwareInfo::Sub1GHz], 0.25f);
    EXPECT_FLOAT_EQ(info.ssidListPeriod, 20.0f);
    ASSERT_EQ(info.timeScales.size(), 18u);
    EXPECT_FLOAT_EQ(info.timeScales[4], 0.04f);
    EXPECT_FLOAT_EQ(info.timeScales[17], 0.000002f);
    EXPECT_EQ(info.fastTimeScaleCount, 4);
    EXPECT_EQ(info.decimationReferenceScale, 4);
    EXPECT_EQ(info.amplitudeScales, std::vector<float> { 1.0f });
    // Power pair (0.25, -70): -70 .. -6.25 dBm.
    EXPECT_FLOAT_EQ(info.powerRange.bottom, -70.0f);
    // 255 steps of 0.25 above -70 give 63.75 - 70 = -6.25.
    EXPECT_FLOAT_EQ(info.powerRange.top, -6.25f);
    EXPECT_FLOAT_EQ(info.calibration[HardwareInfo::CalPower].multiplier, 0.25f);
    // The spectrum pair is fixed, whatever bytes 52-59 say.
    EXPECT_FLOAT_EQ(info.calibration[HardwareInfo::Cal2_4GHz].multiplier, 0.36290324f);
    EXPECT_FLOAT_EQ(info.calibration[HardwareInfo::Cal2_4GHz].offset, -100.0f);
    EXPECT_EQ(info.noiseFloor[HardwareInfo::Band2_4GHz], 20);
    // The display range runs from the raw noise floor 20 up to raw 255, both scaled by the fixed
    // spectrum pair.
    EXPECT_FLOAT_EQ(info.displayRange[HardwareInfo::Band2_4GHz].bottom, 20 * 0.36290324f - 100.0f);
    EXPECT_FLOAT_EQ(info.displayRange[HardwareInfo::Band2_4GHz].top, 255 * 0.36290324f - 100.0f);
    EXPECT_TRUE(std::isnan(info.displayRange[HardwareInfo::Band5GHz].bottom));
    EXPECT_TRUE(std::isnan(info.calibration[HardwareInfo::Cal5GHz].multiplier));
}

// With power and spectrum turned off, their ranges and calibration stay NaN, the noise floor stays
// 0, and the model reports neither capability.
TEST(ZentrixModel, DiscoveryRangesWithoutCapabilitiesAndAcrossZero)
{
    AccessoryProtocolZentrix model;
    ZentrixPacketBuilder::Info fields;
    fields.power = false;
    fields.spectrum = false;
    HardwareInfo info;
    ASSERT_EQ(model.parseInfo(ZentrixPacketBuilder::info(fields).data(), 68, &info), 0);
    EXPECT_TRUE(std::isnan(info.powerRange.bottom) && std::isnan(info.powerRange.top));
    EXPECT_TRUE(std::isnan(info.displayRange[HardwareInfo::Band2_4GHz].top));
    EXPECT_TRUE(std::isnan(info.calibration[HardwareInfo::Cal2_4GHz].offset));
    EXPECT_EQ(info.noiseFloor[HardwareInfo::Band2_4GHz], 0);
    EXPECT_FALSE(model.supportsPower() || model.supportsSpectrum());

    fields = {};
    fields.powerMultiplier = 0.5f;
    // 255 × 0.5 − 100 = 27.5, yet the top is expected at 0.0, so the power range stops at 0 dBm.
    fields.powerOffset = -100.0f; // 255 steps reach +27.5 dBm
    ASSERT_EQ(model.parseInfo(ZentrixPacketBuilder::info(fields).data(), 68, &info), 0);
    EXPECT_FLOAT_EQ(info.powerRange.bottom, -100.0f);
    EXPECT_FLOAT_EQ(info.powerRange.top, 0.0f);
}

// Each case breaks one part of a valid packet: null data (-3), a short length (-2), an unknown
// product byte (-99), the 0x40 type (-4) and a bad first byte (-1).
TEST(ZentrixModel, DiscoveryChecksAndAnotherProduct)
{
    AccessoryProtocolZentrix model;
    Bytes packet = ZentrixPacketBuilder::info({});
    HardwareInfo info;
    EXPECT_EQ(model.parseInfo(nullptr, 68, &info), -3);
    EXPECT_EQ(model.parseInfo(packet.data(), 67, &info), -2);
    packet[2] = 6;
    EXPECT_EQ(model.parseInfo(packet.data(), 68, &info), -99);
    // After the -99 rejection, info and the description still show product 0, so a refused packet
    // changes nothing.
    EXPECT_EQ(info.product, 0); // nothing changed
    EXPECT_EQ(model.description().find("Product Id: 0\n") != std::string::npos, true);
    packet[2] = 2;
    packet[1] = 0x40;
    EXPECT_EQ(model.parseInfo(packet.data(), 68, &info), -4);
    packet[1] = 0x60;
    packet[0] = 0;
    EXPECT_EQ(model.parseInfo(packet.data(), 68, &info), -1);
}

TEST(ZentrixModel, SpectrumBinsUseTheFixedCalibrationAndNoiseFloor)
{
    AccessoryProtocolZentrix model;
    ASSERT_EQ(model.parseInfo(ZentrixPacketBuilder::info({}).data(), 68, nullptr), 0);
    Bytes bins = range(0, 50);
    bins[10] = 200;
    const Bytes packet = ZentrixPacketBuilder::spectrumSegment(1, bins.data());
    float out[50];
    uint32_t count = 7;
    uint8_t band = 0, segment = 0;
    ASSERT_EQ(model.parseSpectrum(packet.data(), 52, out, 50, &count, &band, &segment), 0);
    EXPECT_EQ(count, 50u);
    EXPECT_EQ(band, AccessoryProtocol::Band2_4GHz);
    EXPECT_EQ(segment, 1);
    // Raw 0 is raised to the noise floor, so it maps to 20 × 0.36290324 − 100 ≈ −92.74 dBm.
    EXPECT_FLOAT_EQ(out[0], 20 * 0.36290324f - 100.0f); // raw 0 lifted to the raw-20 floor
    EXPECT_FLOAT_EQ(out[10], 200 * 0.36290324f - 100.0f);
    EXPECT_FLOAT_EQ(out[49], 49 * 0.36290324f - 100.0f);

    // A failed parse sets count to 0 and segment to 255, so stale values from the last good parse
    // are not reported.
    EXPECT_EQ(model.parseSpectrum(packet.data(), 52, out, 49, &count, &band, &segment), -2);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(segment, 255);
    EXPECT_EQ(model.parseSpectrum(packet.data(), 51, out, 50, &count, &band, &segment), -2);
    EXPECT_EQ(model.parseSpectrum(packet.data(), 52, nullptr, 50, &count, &band, &segment), -3);
    const Bytes ack = { 0xAA, 0x40, 0 };
    // A valid acknowledgement frame is the wrong type for parseSpectrum and returns -4.
    EXPECT_EQ(model.parseSpectrum(ack.data(), 3, out, 50, &count, &band, &segment), -4);
}

// The segment number and the trigger flag come back from the packet, and each sample is scaled
// with the power pair 0.25 and -70.
TEST(ZentrixModel, PowerSamplesWithSegmentAndTrigger)
{
    AccessoryProtocolZentrix model;
    ASSERT_EQ(model.parseInfo(ZentrixPacketBuilder::info({}).data(), 68, nullptr), 0);
    const Bytes raw = range(100, 40);
    const Bytes packet = ZentrixPacketBuilder::powerSegment(5, true, raw.data());
    float out[40];
    uint32_t count = 0;
    uint8_t segment = 0;
    bool trigger = false;
    ASSERT_EQ(model.parsePowerSamples(packet.data(), 62, out, 40, &count, &segment, &trigger), 0);
    EXPECT_EQ(count, 40u);
    EXPECT_EQ(segment, 5);
    EXPECT_TRUE(trigger);
    // Raw 100 gives 25 - 70 = -45 dBm.
    EXPECT_FLOAT_EQ(out[0], 100 * 0.25f - 70.0f);
    EXPECT_FLOAT_EQ(out[39], 139 * 0.25f - 70.0f);
    EXPECT_EQ(model.parsePowerSamples(packet.data(), 61, out, 40, &count, &segment, &trigger), -2);
    EXPECT_EQ(model.parsePowerSamples(packet.data(), 2, out, 40, &count, &segment, &trigger), -2);
}

// This model only builds power and spectrum requests; the stop, SSID, status and handshake
// builders return -1, and parseStopAck returns -99.
TEST(ZentrixModel, ShortRequestsAndMissingCommands)
{
    AccessoryProtocolZentrix model;
    uint8_t buffer[8] = {};
    EXPECT_EQ(model.buildPowerRequest(buffer, 3), 3);
    EXPECT_EQ(Bytes(buffer, buffer + 3), (Bytes { 0xAA, 0x03, 0x01 }));
    EXPECT_EQ(model.buildSpectrumRequest(buffer, 8), 3);
    EXPECT_EQ(Bytes(buffer, buffer + 3), (Bytes { 0xAA, 0x03, 0x05 }));
    EXPECT_EQ(model.buildSpectrumRequest(buffer, 2), -1);
    EXPECT_EQ(model.buildSpectrumRequest(nullptr, 8), -1);
    EXPECT_EQ(model.powerRequestLength(), 3);
    EXPECT_EQ(model.buildStopCommand(buffer, 8), -1);
    EXPECT_EQ(model.stopCommandLength(), 0);
    EXPECT_EQ(model.buildSsidRequest(buffer, 8, 0, {}), -1);
    EXPECT_EQ(model.buildStatusRequest(buffer, 8), -1);
    EXPECT_EQ(model.buildHandshakeChallenge(buffer, 8), -1);
    EXPECT_EQ(model.parseStopAck(buffer, 4), -99);
    EXPECT_TRUE(model.isPolled());
    EXPECT_EQ(model.spectrumSegmentCount(1), 2);
    EXPECT_EQ(model.powerSegmentCount(), 6);
}

// Each line's format and decimal places are fixed; the noise line prints 20 × 0.36290324 − 100 =
// −92.74194 together with the raw floor 20.
TEST(ZentrixModel, DescriptionLines)
{
    AccessoryProtocolZentrix model;
    ASSERT_EQ(model.parseInfo(ZentrixPacketBuilder::info({}).data(), 68, nullptr), 0);
    const std::string expected = "Product Name: Zentrix\n"
                                 "Product Id: 2\n"
                                 "Version No: 3\n"
                                 "Candidate: 1\n"
                                 "Num of Trigger: 2\n"
                                 "msps: 1\n"
                                 "spectrum: Enabled\n"
                                 "power: Enabled\n"
                                 "FPGA Protocol: 4\n"
                                 "FPGA Protocol: 5\n"
                                 "RSSI (M,b): (0.36290,-100.00000)\n"
                                 "RSSI Noise: -92.74194dBm (20)\n"
                                 "Power (M,b): (0.25000,-70.00000)\n"
                                 "Attenuation:\n"
                                 " 0.00000\n 4.10000\n 8.20000\n 12.30000\n 16.40000\n 20.50000\n 24.60000\n 28.70000\n";
    EXPECT_EQ(model.description(), expected);
}

// Settings commands are built from the application state.
class ZentrixSettings : public ParserFixture {
protected:
    // Discovery has to run before any build, because the settings command depends on the
    // discovered power calibration and sample counts.
    void SetUp() override
    {
        ParserFixture::SetUp();
        ASSERT_EQ(model.parseInfo(ZentrixPacketBuilder::info({}).data(), 68, nullptr), 0);
    }

    // The output starts as 0xEE so any byte the builder skips shows up as a mismatch.
    Bytes build()
    {
        Bytes out(32, 0xEE);
        EXPECT_EQ(model.buildSettingsCommand(out.data(), 32, state()), 32);
        return out;
    }

    // Display mode 0 is the power display used by the trigger tests, and the time-scale index
    // chooses the span.
    void powerMode(int timeScaleIndex)
    {
        state()->common_settings.display_mode = 0;
        state()->power_setting.timeScaleIndex = timeScaleIndex;
    }

    AccessoryProtocolZentrix model;
};

// Gives the default frame: a 4-byte header, 0xFF at byte 14 and zeros elsewhere, with the listed
// index and value pairs laid on top.
Bytes command(std::initializer_list<std::pair<int, int>> set)
{
    Bytes out(32, 0);
    out[0] = 0xAA;
    out[1] = 0x20;
    out[2] = 0x02;
    out[3] = 0x53;
    out[14] = 0xFF;
    for (const auto& [index, value] : set)
        out[static_cast<size_t>(index)] = static_cast<uint8_t>(value);
    return out;
}

// Byte 11 carries the attenuation index only inside 1..6, byte 6 carries the time-scale index held
// to 0..17, and byte 22 goes up by one with each build.
TEST_F(ZentrixSettings, SpectrumModeAndCounter)
{
    state()->common_settings.internal_atten_index = 7; // beyond 1..6
    EXPECT_EQ(build(), command({ { 6, 15 }, { 22, 1 } }));
    state()->common_settings.internal_atten_index = 6;
    state()->power_setting.timeScaleIndex = -3;
    EXPECT_EQ(build(), command({ { 6, 0 }, { 11, 6 }, { 22, 2 } }));
    state()->power_setting.timeScaleIndex = 40;
    EXPECT_EQ(build(), command({ { 6, 17 }, { 11, 6 }, { 22, 3 } }));
    uint8_t small[31];
    EXPECT_EQ(model.buildSettingsCommand(small, 31, state()), -1);
    EXPECT_EQ(model.settingsCommandLength(), 32);
}

// Byte 5 holds the trigger level in power steps: 157.76 becomes 157 with slope 1 and 158 with
// slope 0.
TEST_F(ZentrixSettings, TriggeredPowerTrigger)
{
    // The pre-trigger count in bytes 28-31 is (half span + position) × rate: (0.002 + 0.00101) ×
    // 60000 = 180.6, stored as 180.
    powerMode(10); // 0.0004 s/div: 240 samples over 4 ms, 60,000 samples/s
    PowerSettings& p = state()->power_setting;
    p.analogLevel = -30.56f; // (-30.56 + 70) / 0.25 = 157.76
    p.analogSlope = 1;
    p.triggerPosition = 0.00101f; // (0.002 + 0.00101) s = 180.6 samples
    // The holdoff of 600 samples less the 180 pre-trigger samples is 420, or 0x01A4, in bytes
    // 24-27.
    p.triggerHoldoff = 0.010005f; // 600.3 samples, less the 180 before the trigger
    state()->common_settings.internal_atten_index = 3;
    EXPECT_EQ(build(), command({ { 5, 157 }, { 6, 10 }, { 9, 1 }, { 10, 1 }, { 11, 3 }, { 22, 1 }, { 23, 1 },
                                 { 26, 0x01 }, { 27, 0xA4 }, { 31, 180 } }));
    p.analogSlope = 0; // rounded up
    p.triggerAuto = 0;
    p.triggerHoldoff = 0.0f;
    EXPECT_EQ(build(), command({ { 5, 158 }, { 6, 10 }, { 11, 3 }, { 22, 2 }, { 23, 1 }, { 27, 180 }, { 31, 180 } }));
}

// Trigger type and sources show up in bytes 20 and 21, and a position before the capture gives a
// pre-trigger count of 0.
TEST_F(ZentrixSettings, TriggeredDigitalTrigger)
{
    powerMode(12);
    PowerSettings& p = state()->power_setting;
    p.triggerPower = 0;
    p.digitalType = 2;
    p.digitalSource1 = 1;
    p.digitalSource2 = 2;
    p.digitalSlope2 = 1;
    p.triggerPosition = -1.0f; // before the capture: no pre-trigger samples
    EXPECT_EQ(build(), command({ { 6, 12 }, { 9, 3 }, { 10, 1 }, { 20, 3 }, { 21, 0x21 }, { 22, 1 }, { 23, 1 },
                                 { 27, 1 } }));
}

// Fast scales below index 4 run the rolling display (byte 10 = 2); a level above step 255 becomes
// 0xFF, and a NaN level leaves byte 5 at 0.
TEST_F(ZentrixSettings, RollingDisplay)
{
    powerMode(3); // the last fast scale is sent as 5
    state()->power_setting.analogLevel = 100.0f; // above the 255th step
    EXPECT_EQ(build(), command({ { 5, 0xFF }, { 6, 5 }, { 10, 2 }, { 22, 1 }, { 23, 1 }, { 27, 1 } }));
    powerMode(2);
    state()->power_setting.analogLevel = kNaN;
    EXPECT_EQ(build(), command({ { 6, 2 }, { 10, 2 }, { 22, 2 }, { 23, 1 }, { 27, 1 } }));
}

// Here the rate is 12,000,000 samples/s, so (0.00001 + 0.0000001) s gives 121.2 samples; a huge
// holdoff saturates bytes 24-27 at 4294967295 minus those 121.
TEST_F(ZentrixSettings, SampleCountsHeldTo32Bits)
{
    powerMode(17); // 0.00002 s span: 12,000,000 samples/s
    PowerSettings& p = state()->power_setting;
    p.analogLevel = -200.0f; // below step 0
    p.triggerPosition = 0.0000001f; // 121.2 samples before the trigger
    p.triggerHoldoff = 1.0e30f;
    Bytes expected = command({ { 6, 17 }, { 9, 1 }, { 10, 1 }, { 22, 1 }, { 23, 1 }, { 31, 121 } });
    const uint8_t held[] = { 0xFF, 0xFF, 0xFF, 0x86 }; // 4294967295 - 121
    std::copy(held, held + 4, expected.begin() + 24);
    EXPECT_EQ(build(), expected);

    p.triggerHoldoff = 0.0f;
    // A huge position saturates the pre-trigger count too, and bytes 24-31 all become 0xFF.
    p.triggerPosition = 1.0e30f;
    expected = command({ { 6, 17 }, { 9, 1 }, { 10, 1 }, { 22, 2 }, { 23, 1 } });
    std::fill(expected.begin() + 24, expected.end(), 0xFF);
    EXPECT_EQ(build(), expected);

    // NaN position and holdoff fall back to a pre-trigger count of 0 and a holdoff field of 1.
    p.triggerPosition = kNaN;
    p.triggerHoldoff = kNaN;
    EXPECT_EQ(build(), command({ { 6, 17 }, { 9, 1 }, { 10, 1 }, { 22, 3 }, { 23, 1 }, { 27, 1 } }));
}

} // namespace
