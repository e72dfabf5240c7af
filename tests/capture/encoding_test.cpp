// Blob layouts of the capture events, byte for byte, and their decoders'
// handling of malformed input.
#include "BandCode.h"
#include "EventEncoding.h"
#include "HistoryRecorder.h"
#include "SsidListEncoding.h"
#include "StoredHardwareInfo.h"

#include "support/CaptureTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using capture_test::hex;
using capture_test::unhex;

namespace {

// Quiet NaN serves both as a level and as the missing calibration of a band. Every comparison with
// it is false.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(LevelByte, RoundsHalvesAwayFromZeroAndSaturates)
{
    struct Case {
        float level, multiplier, offset;
        uint8_t byte;
    };
    // The cases expect (level − offset) / multiplier, rounded and clamped to 0..255, with NaN
    // giving 0. (−7.2 + 135) / 0.5 = 255.6 would round to 256 and is held at 255. A zero
    // multiplier gives 255 above the offset and 0 at it. With −0.5, a level 20 above the offset
    // becomes −40 and so gives 0.
    const Case cases[] = {
        {-120.0f + 2.5f * 0.5f, 0.5f, -120.0f, 3},  // exactly half a step
        {-120.0f + 2.4f * 0.5f, 0.5f, -120.0f, 2},
        {-120.0f + 2.6f * 0.5f, 0.5f, -120.0f, 3},
        {-120.0f, 0.5f, -120.0f, 0},
        {-7.5f, 0.5f, -135.0f, 255},                // top of the range
        {-7.2f, 0.5f, -135.0f, 255},                // 255.6 rounds past the top
        {40.0f, 0.5f, -120.0f, 255},                // far above
        {-130.0f, 0.5f, -120.0f, 0},                // below the offset
        {kNaN, 0.5f, -120.0f, 0},
        {-100.0f, kNaN, kNaN, 0},                   // a band without calibration
        {-100.0f, 0.0f, -120.0f, 255},              // a zero multiplier
        {-120.0f, 0.0f, -120.0f, 0},
        {-100.0f, -0.5f, -120.0f, 0},               // negative step: below 0
    };
    // Case has no name, so each failure prints its inputs to tell the rows apart.
    for (const Case& c : cases)
        EXPECT_EQ(EventEncoding::levelToByte(c.level, c.multiplier, c.offset), c.byte)
            << c.level << " with " << c.multiplier << ", " << c.offset;
}

TEST(EventBlobs, SpectrumPowerAndSettingsGoldenBytes)
{
    // With 0.5 and −120 these map to steps 0, 1, 39.5 (rounded to 40, 0x28), 140 (0x8C) and 280
    // (clamped to 0xFF). A count of zero or below yields an empty blob.
    const float levels[] = {-120.0f, -119.5f, -100.25f, -50.0f, 20.0f};
    EXPECT_EQ(hex(EventEncoding::encodeSpectrum(levels, 5, 0.5f, -120.0f)), "00 01 28 8C FF");
    EXPECT_TRUE(EventEncoding::encodeSpectrum(levels, 0, 0.5f, -120.0f).empty());
    EXPECT_TRUE(EventEncoding::encodeSpectrum(levels, -3, 0.5f, -120.0f).empty());

    // Decoding gives offset + byte × multiplier. So 0x28 comes back as −100, not the −100.25 first
    // encoded, and 0xFF comes back as 7.5, not 20.
    const std::vector<float> decoded = EventEncoding::decodeSpectrum(unhex("00 01 28 FF"), 0.5f, -120.0f);
    EXPECT_EQ(decoded, (std::vector<float>{-120.0f, -119.5f, -100.0f, 7.5f}));

    const float samples[] = {-60.0f, -59.75f, -30.0f};
    // The third argument leads the blob as one byte, followed by one byte per sample in 0.25
    // steps, so −30 is 120 steps up, 0x78. With no samples only that leading byte remains.
    EXPECT_EQ(hex(EventEncoding::encodePower(samples, 3, 0x07, 0.25f, -60.0f)), "07 00 01 78");
    EXPECT_EQ(hex(EventEncoding::encodePower(samples, 0, 0x00, 0.25f, -60.0f)), "00");

    // The id is written as eight bytes, most significant first. −2 shows that negative ids are
    // stored in two's complement.
    EXPECT_EQ(hex(EventEncoding::encodeAppStateId(1)), "00 00 00 00 00 00 00 01");
    EXPECT_EQ(hex(EventEncoding::encodeAppStateId(0x0102030405060708)), "01 02 03 04 05 06 07 08");
    EXPECT_EQ(hex(EventEncoding::encodeAppStateId(-2)), "FF FF FF FF FF FF FF FE");

    // Seeding id with 77 lets the later checks prove that a failed decode leaves it untouched.
    // Only exactly eight bytes decode, so seven and nine both fail.
    int64_t id = 77;
    EXPECT_TRUE(EventEncoding::decodeAppStateId(unhex("00 00 00 00 00 00 01 00"), &id));
    EXPECT_EQ(id, 256);
    id = 77;
    EXPECT_FALSE(EventEncoding::decodeAppStateId(unhex("00 00 00 00 00 00 01"), &id));
    EXPECT_FALSE(EventEncoding::decodeAppStateId(unhex("00 00 00 00 00 00 00 01 00"), &id));
    EXPECT_EQ(id, 77);
}

TEST(BandCodes, FromSettingsAndCalibrationChoice)
{
    struct Case {
        int32_t band;
        uint8_t subBand;
        uint8_t code;
    };
    // Band 0 gives 0 and band 1 gives 1 whatever the sub-band. Band 2 gives 2 plus its sub-band
    // for sub-bands 0 to 7 (5 → 7, 7 → 9), and band 3 gives 10. Sub-band 8 of band 2, band 4 and
    // band −1 all fall back to 0.
    const Case cases[] = {{0, 0, 0}, {1, 3, 1}, {2, 0, 2}, {2, 5, 7}, {2, 7, 9},
                          {2, 8, 0}, {3, 0, 10}, {4, 0, 0}, {-1, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(BandCode::fromSettings(c.band, c.subBand), c.code) << c.band << "/" << int(c.subBand);

    // Each band gets distinct values, so a picked calibration shows where it came from. The 6 GHz
    // entry is filled only to show that code 10 ignores it. Codes 2 and 9 both take the sub-1 GHz
    // entry, and code 11 gets multiplier 1 and offset 0 from no entry.
    HardwareInfo info;
    info.calibration[HardwareInfo::CalSub1GHz] = {0.3f, -130.0f};
    info.calibration[HardwareInfo::Cal2_4GHz] = {0.5f, -120.0f};
    info.calibration[HardwareInfo::Cal5GHz] = {0.4f, -110.0f};
    info.calibration[HardwareInfo::Cal6GHz] = {0.7f, -100.0f};
    struct Pick {
        uint8_t code;
        float multiplier, offset;
    };
    // 6 GHz sweeps are recorded with the 5 GHz calibration.
    const Pick picks[] = {{0, 0.5f, -120.0f}, {1, 0.4f, -110.0f},  {2, 0.3f, -130.0f},
                          {9, 0.3f, -130.0f}, {10, 0.4f, -110.0f}, {11, 1.0f, 0.0f}};
    for (const Pick& p : picks) {
        const HardwareInfo::Calibration cal = BandCode::recordingCalibration(info, p.code);
        EXPECT_EQ(cal.multiplier, p.multiplier) << int(p.code);
        EXPECT_EQ(cal.offset, p.offset) << int(p.code);
    }

    // Every stored multiplier differs, so the value read names its column. Codes 2 to 7 take the
    // 900 MHz column, 8 and 9 the 315 and 433 MHz ones, and 10 the 5 GHz one. Unlike
    // recordingCalibration, code 11 takes the 2.4 GHz column.
    StoredHardwareInfo row;
    row.calib_2p4GHz_multiplier = 1;
    row.calib_5GHz_multiplier = 2;
    row.calib_900MHz_multiplier = 3;
    row.calib_315MHz_multiplier = 4;
    row.calib_433MHz_multiplier = 5;
    const float stored[] = {1, 2, 3, 3, 3, 3, 3, 3, 4, 5, 2, 1};
    for (uint8_t code = 0; code <= 11; ++code)
        EXPECT_EQ(BandCode::storedCalibration(row, code).multiplier, stored[code]) << int(code);
}

// Every field gets a distinct value, with centreSegment1 set to −1, so the golden bytes and the
// round trip can place each one. lastSeen and seenCount are set to show that they are not stored.
AccessPoint sampleAccessPoint()
{
    AccessPoint ap;
    const uint8_t bssid[] = {1, 2, 3, 4, 5, 6};
    std::memcpy(ap.bssid, bssid, 6);
    ap.bssType = 1;
    ap.ssidLength = 4;
    std::memcpy(ap.ssid, "Home", 4);
    ap.band = 1;
    ap.phyModes = 0x1C;
    ap.width = 80;
    ap.secondaryPosition = 1;
    ap.security = 4;
    ap.cipher = 2;
    ap.primaryChannel = 0x0123;
    ap.centreSegment0 = 42;
    ap.centreSegment1 = -1;
    ap.maxRate = 866700;
    ap.rssi = -67.5f;
    ap.lastSeen = 12345;
    ap.seenCount = 9;
    return ap;
}

TEST(SsidListBlob, GoldenEntryAndEmptyList)
{
    // An empty list still writes the four-byte header: a two-byte format of 1 and a two-byte count
    // of 0.
    std::vector<std::unique_ptr<AccessPoint>> none;
    EXPECT_EQ(hex(SsidListEncoding::encode(none)), "00 01 00 00");

    std::vector<std::unique_ptr<AccessPoint>> one;
    one.push_back(std::make_unique<AccessPoint>(sampleAccessPoint()));
    // One 68-byte entry follows the header. The SSID is padded with zeros to a 32-byte field, the
    // width is stored as its code (80 → 3), and multi-byte values are big-endian, as
    // primaryChannel 0x0123 gives 01 23.
    const std::string expected = "00 01 00 01 "
                                 "01 02 03 04 05 06 01 04 "
                                 "48 6F 6D 65 00 00 00 00 00 00 00 00 00 00 00 00 "
                                 "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
                                 "01 1C 03 01 04 02 01 23 "
                                 "00 00 00 00 00 00 00 2A FF FF FF FF 00 0D 39 8C C2 87 00 00";
    EXPECT_EQ(hex(SsidListEncoding::encode(one)), expected);
}

TEST(SsidListBlob, RoundTripKeepsStoredFieldsOnly)
{
    std::vector<std::unique_ptr<AccessPoint>> list;
    list.push_back(std::make_unique<AccessPoint>(sampleAccessPoint()));
    AccessPoint second = sampleAccessPoint();
    second.width = 160;
    second.security = -1;
    second.cipher = 3;
    second.bssid[5] = 7;
    list.push_back(std::make_unique<AccessPoint>(second));
    const std::vector<uint8_t> blob = SsidListEncoding::encode(list);
    // Offsets 42, 44 and 45 are the width code, security and cipher within the second entry, which
    // starts after the header and the first 68 bytes. Its width of 160 gives code 4, and its
    // security of −1 gives the byte 255.
    ASSERT_EQ(blob.size(), 4u + 2 * 68);
    EXPECT_EQ(blob[4 + 68 + 42], 4);   // width code
    EXPECT_EQ(blob[4 + 68 + 44], 255); // security
    EXPECT_EQ(blob[4 + 68 + 45], 3);   // cipher

    EventRecord event;
    event.event_type = EventRecord::SsidList;
    event.timestamp = 987654321;
    event.data = blob;
    std::vector<std::unique_ptr<AccessPoint>> decoded;
    // lastSeen is taken from the event's timestamp, while seenCount stays 0 and channelLevel NaN,
    // because none of the three is in the blob.
    HistoryRecorder::decodeSsidListEvent(decoded, event);
    ASSERT_EQ(decoded.size(), 2u);
    const AccessPoint& a = *decoded[0];
    EXPECT_EQ(0, std::memcmp(a.bssid, list[0]->bssid, 6));
    EXPECT_EQ(a.ssidLength, 4);
    EXPECT_EQ(0, std::memcmp(a.ssid, "Home", 4));
    EXPECT_EQ(a.bssType, 1);
    EXPECT_EQ(a.band, 1);
    EXPECT_EQ(a.phyModes, 0x1C);
    EXPECT_EQ(a.width, 80);
    EXPECT_EQ(a.secondaryPosition, 1);
    EXPECT_EQ(a.security, 4);
    EXPECT_EQ(a.cipher, 2);
    EXPECT_EQ(a.primaryChannel, 0x0123);
    EXPECT_EQ(a.centreSegment0, 42);
    EXPECT_EQ(a.centreSegment1, -1);
    EXPECT_EQ(a.maxRate, 866700);
    EXPECT_EQ(a.rssi, -67.5f);
    EXPECT_EQ(a.lastSeen, 987654321); // the event's time, not the recorded one
    EXPECT_EQ(a.seenCount, 0u);       // not stored
    EXPECT_TRUE(std::isnan(a.channelLevel));
    EXPECT_EQ(decoded[1]->width, 160);
    EXPECT_EQ(decoded[1]->security, -1);
    EXPECT_EQ(decoded[1]->cipher, 3);

    // Other event types decode to nothing.
    event.event_type = EventRecord::Spectrum;
    std::vector<std::unique_ptr<AccessPoint>> nothing;
    HistoryRecorder::decodeSsidListEvent(nothing, event);
    EXPECT_TRUE(nothing.empty());
}

TEST(SsidListBlob, CodeTables)
{
    // Widths 10 to 160 map to codes 0 to 4 in both directions. Any other width encodes as 255, and
    // any code from 5 up decodes as −1.
    const int32_t widths[] = {10, 20, 40, 80, 160};
    for (uint8_t code = 0; code < 5; ++code) {
        EXPECT_EQ(SsidListEncoding::widthCode(widths[code]), code);
        EXPECT_EQ(SsidListEncoding::widthFromCode(code), widths[code]);
    }
    for (int32_t width : {-1, 0, 30, 320})
        EXPECT_EQ(SsidListEncoding::widthCode(width), 255) << width;
    for (uint8_t code : {5, 100, 255})
        EXPECT_EQ(SsidListEncoding::widthFromCode(code), -1) << int(code);

    struct Case {
        int32_t security, cipher;
        uint8_t securityByte, cipherByte;
        int32_t securityBack, cipherBack;
    };
    // Security 4 and cipher 3 survive the round trip. Security 5, cipher 4, −7 and 1000 are each
    // written as 255 and read back as −1.
    const Case cases[] = {{0, 0, 0, 0, 0, 0},         {4, 3, 4, 3, 4, 3},
                          {5, 4, 255, 255, -1, -1},    {-1, -1, 255, 255, -1, -1},
                          {-7, 1000, 255, 255, -1, -1}};
    for (const Case& c : cases) {
        AccessPoint ap;
        ap.security = c.security;
        ap.cipher = c.cipher;
        // encodeEntry writes into a caller's 68-byte buffer, zeroed here so that every byte is
        // defined. Indices 44 and 45 are the entry's security and cipher bytes.
        uint8_t entry[68] = {};
        SsidListEncoding::encodeEntry(ap, entry);
        EXPECT_EQ(entry[44], c.securityByte);
        EXPECT_EQ(entry[45], c.cipherByte);
        AccessPoint back;
        SsidListEncoding::decodeEntry(entry, back);
        EXPECT_EQ(back.security, c.securityBack);
        EXPECT_EQ(back.cipher, c.cipherBack);
    }
}

TEST(SsidListBlob, MalformedBlobsYieldNothing)
{
    std::vector<std::unique_ptr<AccessPoint>> two;
    two.push_back(std::make_unique<AccessPoint>(sampleAccessPoint()));
    two.push_back(std::make_unique<AccessPoint>(sampleAccessPoint()));
    const std::vector<uint8_t> good = SsidListEncoding::encode(two);

    struct Case {
        const char* what;
        std::vector<uint8_t> blob;
    };
    // Every case must decode to nothing rather than to a partial list. That covers a zero count, a
    // format other than 1, a count above the entries present and an entry one byte short.
    std::vector<Case> cases = {
        {"empty", {}},
        {"short header", unhex("00 01 00")},
        {"no entries", unhex("00 01 00 00")},
        {"format 2", good},
        {"announces 3, holds 2", good},
        {"one byte short", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"header only", unhex("00 01 00 02")},
    };
    // These edits depend on the order above: index 3 is the format case and index 4 the count
    // case. The vector holds copies, so good itself stays unchanged.
    cases[3].blob[1] = 2;
    cases[4].blob[3] = 3;
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<AccessPoint>> out;
        EXPECT_EQ(SsidListEncoding::decode(c.blob.data(), c.blob.size(), out), 0u) << c.what;
        EXPECT_TRUE(out.empty()) << c.what;
    }
    std::vector<std::unique_ptr<AccessPoint>> out;
    // A null pointer with a nonzero size is refused rather than read.
    EXPECT_EQ(SsidListEncoding::decode(nullptr, 100, out), 0u);

    // A longer blob than announced decodes the announced entries.
    std::vector<uint8_t> longer = good;
    // 68 extra bytes of 0xEE would make a third entry, but the header announces two, so only two
    // are read.
    longer.resize(good.size() + 68, 0xEE);
    EXPECT_EQ(SsidListEncoding::decode(longer.data(), longer.size(), out), 2u);
}

TEST(SsidListBlob, ListsBeyondTheSixteenBitCountKeepTheirFirstEntries)
{
    std::vector<std::unique_ptr<AccessPoint>> many;
    // Each entry's primaryChannel holds its index, so the last entry kept shows which entries
    // survived.
    for (size_t i = 0; i < SsidListEncoding::kMaxEntries + 2; ++i) {
        many.push_back(std::make_unique<AccessPoint>());
        many.back()->primaryChannel = static_cast<uint16_t>(i);
    }
    const std::vector<uint8_t> blob = SsidListEncoding::encode(many);
    // encode keeps the first kMaxEntries entries and writes the count as FF FF. The last entry
    // kept holds index 65534, so the two extra entries at the end are dropped.
    ASSERT_EQ(blob.size(), 4 + 68 * SsidListEncoding::kMaxEntries);
    EXPECT_EQ(hex({blob[0], blob[1], blob[2], blob[3]}), "00 01 FF FF");
    std::vector<std::unique_ptr<AccessPoint>> out;
    ASSERT_EQ(SsidListEncoding::decode(blob.data(), blob.size(), out), SsidListEncoding::kMaxEntries);
    EXPECT_EQ(out.back()->primaryChannel, 65534);
}

TEST(SsidListBlob, OversizedSsidLengthIsCappedAt32)
{
    std::vector<std::unique_ptr<AccessPoint>> one;
    one.push_back(std::make_unique<AccessPoint>(sampleAccessPoint()));
    std::vector<uint8_t> blob = SsidListEncoding::encode(one);
    // Offset 7 of the entry is the SSID length byte, and 40 claims more than the 32-byte field
    // holds.
    blob[4 + 7] = 40;
    for (int i = 0; i < 32; ++i)
        blob[4 + 8 + i] = static_cast<uint8_t>('a' + i % 26);
    std::vector<std::unique_ptr<AccessPoint>> out;
    ASSERT_EQ(SsidListEncoding::decode(blob.data(), blob.size(), out), 1u);
    // The length is cut to 32, and the whole field is read up to its last byte.
    EXPECT_EQ(out[0]->ssidLength, 32);
    EXPECT_EQ(out[0]->ssid[31], 'a' + 31 % 26);
    EXPECT_EQ(out[0]->band, 1); // the bytes after the SSID field are still the band's
}

} // namespace
