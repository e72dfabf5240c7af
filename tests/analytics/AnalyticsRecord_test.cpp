// The bytes of a usage record, built from known contents.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>

#include "AnalyticsRecordContents.h"

namespace {

// A NaN multiplier marks a calibration as absent, which toRecord must turn into zeros.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Reads a little-endian 16-bit value, low byte first. For example, bytes 0x20 and 0x01 give
// 0x0120.
uint16_t u16(const AnalyticsRecord& r, std::size_t offset)
{
    return static_cast<uint16_t>(r.data()[offset] | r.data()[offset + 1] << 8);
}

// Builds a little-endian 32-bit value by starting at byte 3 and shifting in each lower byte. Bytes
// D4 C3 B2 A1 give 0xA1B2C3D4.
uint32_t u32(const AnalyticsRecord& r, std::size_t offset)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | r.data()[offset + static_cast<std::size_t>(i)];
    return value;
}

float f32(const AnalyticsRecord& r, std::size_t offset)
{
    // Copies the bit pattern into a float instead of converting it, so stored floats compare
    // exactly.
    const uint32_t bits = u32(r, offset);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Both ends of the range are inclusive. The function returns true only if every byte from `from`
// through `to` equals value.
bool allBytes(const AnalyticsRecord& r, std::size_t from, std::size_t to, uint8_t value)
{
    for (std::size_t i = from; i <= to; ++i)
        if (r.data()[i] != value)
            return false;
    return true;
}

// An accessory with every calibration and feature the record carries.
HardwareInfo calibratedHardware()
{
    // Every calibration pair, noise floor and attenuation value differs from the others, so each
    // field's position in the record can be told apart. The attenuations run 1.5, 3.0 and so on up
    // to 12.0.
    HardwareInfo hw;
    hw.product = 7;
    hw.version = 3;
    hw.candidate = 2;
    hw.silicon_id = "00112233445566778899";
    hw.calibration[HardwareInfo::CalPower] = { 0.5f, -100.0f };
    hw.calibration[HardwareInfo::Cal2_4GHz] = { 0.25f, -110.0f };
    hw.calibration[HardwareInfo::Cal5GHz] = { 0.375f, -120.0f };
    hw.calibration[HardwareInfo::CalSub1GHz] = { 0.125f, -130.0f };
    hw.noiseFloor[HardwareInfo::Sub1GHz] = 11;
    hw.noiseFloor[HardwareInfo::Band2_4GHz] = 22;
    hw.noiseFloor[HardwareInfo::Band5GHz] = 33;
    hw.support_433MHz = true;
    hw.support_900MHz = true;
    hw.supportsAttenuation = true;
    for (int i = 0; i < 8; ++i)
        hw.calib_attenuation[i] = 1.5f * static_cast<float>(i + 1);
    hw.discoveryWord = 0xA1B2C3D4;
    return hw;
}

class RecordLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Forcing UTC makes the date bytes that toRecord writes the same on every machine.
        setenv("TZ", "UTC", 1);
        tzset();
        c.appVersion = "1.0.0";
        c.platformName = "Linux";
        c.osVersion = "6.1.0.0";
        c.languageCode = "en";
        c.countryCode = "CH";
        c.architecture = "x64";
        c.uuid = "0123456789abcdef0123456789abcdef";
        c.builtAt = 1700000000; // 2023-11-14 22:13:20 UTC
    }

    AnalyticsRecordContents c;
};

TEST_F(RecordLayout, HeaderTextsAndTheUnsentTail)
{
    // Bytes 2 and 3 carry the length in big-endian order: 0x02 * 256 + 0x68 = 616. Bytes 616
    // through 699 are the unused rest of a 700-byte slot and must stay zero.
    const AnalyticsRecord r = c.toRecord();
    EXPECT_EQ(r.data()[0], 0x07);
    EXPECT_EQ(r.data()[1], 0x01);
    EXPECT_EQ(r.data()[2], 0x02);
    EXPECT_EQ(r.data()[3], 0x68);
    EXPECT_EQ(r.length(), 616);
    EXPECT_STREQ(reinterpret_cast<const char*>(r.data() + 16), "Linux");
    EXPECT_STREQ(reinterpret_cast<const char*>(r.data() + 84), c.uuid.c_str());
    EXPECT_TRUE(allBytes(r, 616, 699, 0));
}

// Every text field: a source longer than the field keeps width - 1 bytes
// and a NUL; a short one is padded with NULs; a missing one leaves zeros.
TEST_F(RecordLayout, TextsAreCutAndNulPadded)
{
    // Each field gives its offset, its width in bytes and the string in c that fills it.
    struct Field {
        std::size_t offset;
        std::size_t width;
        std::string* source;
    };
    const Field fields[] = {
        { 4, 12, &c.appVersion }, { 16, 12, &c.platformName }, { 28, 24, &c.osVersion },
        { 52, 4, &c.languageCode }, { 56, 4, &c.countryCode }, { 60, 24, &c.architecture },
        { 84, 41, &c.uuid },        { 134, 40, &c.hardware.silicon_id },
    };
    for (const Field& f : fields) {
        SCOPED_TRACE(f.offset);
        *f.source = std::string(f.width + 5, 'x');
        AnalyticsRecord r = c.toRecord();
        EXPECT_TRUE(allBytes(r, f.offset, f.offset + f.width - 2, 'x'));
        EXPECT_EQ(r.data()[f.offset + f.width - 1], 0);

        *f.source = "ab";
        r = c.toRecord();
        EXPECT_EQ(r.data()[f.offset], 'a');
        EXPECT_EQ(r.data()[f.offset + 1], 'b');
        EXPECT_TRUE(allBytes(r, f.offset + 2, f.offset + f.width - 1, 0));

        // Clearing the source leaves the field all zero. The source stays empty afterwards, which
        // does not matter because each pass checks only its own field.
        f.source->clear();
        r = c.toRecord();
        EXPECT_TRUE(allBytes(r, f.offset, f.offset + f.width - 1, 0));
    }
}

TEST_F(RecordLayout, HardwareBlocksOnlyWhileConnected)
{
    // Product, version, candidate and silicon id are written while disconnected, but the whole
    // calibration block from 176 to 259 stays zero.
    c.hardware = calibratedHardware();
    c.connected = false;
    AnalyticsRecord r = c.toRecord();
    EXPECT_EQ(r.data()[125], 7);
    EXPECT_EQ(r.data()[126], 3);
    EXPECT_EQ(r.data()[127], 2);
    EXPECT_STREQ(reinterpret_cast<const char*>(r.data() + 134), "00112233445566778899");
    EXPECT_TRUE(allBytes(r, 176, 259, 0));

    // When connected, the two sub-1-GHz slots, for 433 and 900 MHz, both take the CalSub1GHz pair.
    // The noise floors are stored 2.4 GHz at 216 and 5 GHz at 217, with the sub-1-GHz value
    // repeated at 218 and 219.
    c.connected = true;
    r = c.toRecord();
    EXPECT_EQ(f32(r, 176), 0.5f);
    EXPECT_EQ(f32(r, 180), -100.0f);
    EXPECT_EQ(f32(r, 184), 0.25f);
    EXPECT_EQ(f32(r, 188), -110.0f);
    EXPECT_EQ(f32(r, 192), 0.375f);
    EXPECT_EQ(f32(r, 196), -120.0f);
    EXPECT_EQ(f32(r, 200), 0.125f); // 433 MHz
    EXPECT_EQ(f32(r, 204), -130.0f);
    EXPECT_EQ(f32(r, 208), 0.125f); // 900 MHz
    EXPECT_EQ(f32(r, 212), -130.0f);
    EXPECT_EQ(r.data()[216], 22);
    EXPECT_EQ(r.data()[217], 33);
    EXPECT_EQ(r.data()[218], 11);
    EXPECT_EQ(r.data()[219], 11);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(f32(r, 224 + 4 * static_cast<std::size_t>(i)), 1.5f * static_cast<float>(i + 1));
    EXPECT_EQ(u32(r, 256), 0xA1B2C3D4u);
    EXPECT_EQ(r.data()[256], 0xD4); // little-endian
}

// Missing calibration (NaN multipliers), sub-1-GHz regions the accessory
// lacks and no attenuator all give zeros.
TEST_F(RecordLayout, AbsentCalibrationAndFeaturesGiveZeros)
{
    // With every multiplier NaN and a zero discovery word, bytes 176 to 219 are all zero, noise
    // floors included, even though the noise floors are set.
    c.connected = true;
    c.hardware = calibratedHardware();
    for (HardwareInfo::Calibration& cal : c.hardware.calibration)
        cal.multiplier = kNaN;
    c.hardware.discoveryWord = 0;
    AnalyticsRecord r = c.toRecord();
    EXPECT_TRUE(allBytes(r, 176, 219, 0));
    EXPECT_NE(f32(r, 224), 0.0f); // the attenuator still reports

    // Without sub-1-GHz support the slots at 200 to 215 and the noise bytes at 218 and 219 are
    // zero, and without an attenuator 224 to 255 are zero. The 2.4 GHz pair is still written.
    c.hardware = calibratedHardware();
    c.hardware.support_433MHz = false;
    c.hardware.support_315MHz = false;
    c.hardware.support_900MHz = false;
    c.hardware.supportsAttenuation = false;
    r = c.toRecord();
    EXPECT_EQ(f32(r, 184), 0.25f);
    EXPECT_TRUE(allBytes(r, 200, 215, 0));
    EXPECT_TRUE(allBytes(r, 218, 219, 0));
    EXPECT_TRUE(allBytes(r, 224, 255, 0));

    // 315 MHz support alone fills the first sub-1-GHz slot and noise byte 218, while the second
    // slot at 208 to 215 stays empty.
    c.hardware.support_315MHz = true;
    r = c.toRecord();
    EXPECT_EQ(f32(r, 200), 0.125f);
    EXPECT_EQ(r.data()[218], 11);
    EXPECT_TRUE(allBytes(r, 208, 215, 0));
}

TEST_F(RecordLayout, DatesAndDaysBetweenFirstRuns)
{
    // Times are Unix seconds, and values of zero or below count as unset. The days field is a u16
    // at offset 288.
    struct Case {
        int64_t demo;
        int64_t hardware;
        uint16_t days;
    };
    // Days are (hardware − demo) / 86400, cut towards zero: 100000000 / 86400 = 1157.4 gives 1157,
    // and −129600 / 86400 = −1.5 gives −1, stored as 0xFFFF. An unset date on either side gives 0.
    const Case cases[] = {
        { -1, -1, 0 },
        { 0, 1700000000, 0 },
        { 1600000000, -1, 0 },
        { 1600000000, 1700000000, 1157 }, // 1157.4 days
        { 1700000000, 1700000000 - 129600, 0xFFFF }, // -1.5 days: towards zero
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.demo);
        c.demoFirstRun = k.demo;
        c.hardwareFirstConnect = k.hardware;
        const AnalyticsRecord r = c.toRecord();
        // The build time is stored as year − 2000, zero-based month (November is 10), day, hour,
        // minute and second, followed by two zero bytes.
        const uint8_t built[8] = { 23, 10, 14, 22, 13, 20, 0, 0 };
        EXPECT_EQ(std::memcmp(r.data() + 260, built, 8), 0);
        // An unset date is written as eight 0xFF bytes instead of a date.
        if (k.demo <= 0) {
            EXPECT_TRUE(allBytes(r, 268, 275, 255));
        }
        if (k.hardware <= 0) {
            EXPECT_TRUE(allBytes(r, 276, 283, 255));
        }
        EXPECT_EQ(u16(r, 288), k.days);
    }
    c.demoFirstRun = 1600000000; // 2020-09-13 12:26:40 UTC
    const AnalyticsRecord r = c.toRecord();
    const uint8_t demo[8] = { 20, 8, 13, 12, 26, 40, 0, 0 };
    EXPECT_EQ(std::memcmp(r.data() + 268, demo, 8), 0);
}

// Where each counter goes: runs of consecutive counters at an offset.
TEST_F(RecordLayout, CountersAtTheirOffsets)
{
    // Each run gives a byte offset, the first counter index and how many consecutive counters
    // follow, two bytes each.
    struct Run {
        std::size_t offset;
        int first;
        int count;
    };
    // Counters are not stored in index order. For example, 42 sits at 362 before 41 at 364, and
    // counter 170 lands at 220, inside the hardware area.
    const Run runs[] = {
        { 128, 1, 3 },   { 220, 170, 1 }, { 290, 4, 1 },    { 292, 5, 7 },   { 306, 12, 15 },
        { 336, 28, 8 },  { 352, 36, 4 },  { 360, 40, 1 },   { 362, 42, 1 },  { 364, 41, 1 },
        { 366, 43, 1 },  { 368, 44, 12 }, { 392, 56, 18 },  { 428, 88, 40 }, { 508, 128, 23 },
        { 554, 152, 4 }, { 562, 160, 1 }, { 564, 156, 4 },  { 572, 161, 1 }, { 574, 86, 1 },
        { 576, 162, 8 },
    };
    // Setting counter i to 0x100 + i makes every stored value name its own index. Counter 0 then
    // gets a distinct value because it is stored separately.
    for (int i = 0; i < UsageCounters::kCounterCount; ++i)
        c.counters[i] = static_cast<uint16_t>(0x100 + i);
    c.counters[0] = 0xBEEF;
    for (int h = 0; h < 24; ++h)
        c.hours[h] = static_cast<uint8_t>(200 + h);
    const AnalyticsRecord r = c.toRecord();
    for (const Run& run : runs)
        for (int i = 0; i < run.count; ++i)
            EXPECT_EQ(u16(r, run.offset + 2 * static_cast<std::size_t>(i)), 0x100 + run.first + i)
                << "counter " << run.first + i;
    // Counter 0 is widened to a 32-bit little-endian value at 284.
    EXPECT_EQ(u32(r, 284), 0xBEEFu);
    // The 24 hour bytes fill 592 to 615, so the last one is the final byte of the 616-byte record.
    for (int h = 0; h < 24; ++h)
        EXPECT_EQ(r.data()[592 + h], 200 + h);
    EXPECT_EQ(r.data()[615], 223);
    EXPECT_TRUE(allBytes(r, 616, 699, 0));
}

TEST_F(RecordLayout, CountersNeverSentLeaveTheRecordAlone)
{
    const AnalyticsRecord plain = c.toRecord();
    // Counters 27, 87 and 151 appear in no run, so changing them must leave the whole record equal
    // to the earlier one.
    for (int unsent : { 27, 87, 151 })
        c.counters[unsent] = 0xFFFF;
    EXPECT_EQ(c.toRecord(), plain);
}

} // namespace
