// Replay restoration: the accessory description rebuilt from a stored
// hardware row per product, and the settings copied back from a stored
// snapshot.
#include "AppState.h"
#include "HistoryStore.h"
#include "ReplayRestoration.h"
#include "StoredAppState.h"
#include "StoredHardwareInfo.h"

#include "support/DataStepFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

using namespace datastep_test;

namespace {

// Every test in this file shares the one AppState instance, so each case sets every field it later
// checks rather than relying on what an earlier case left behind.
AppState& state()
{
    return *AppState::getInstance();
}

// Wraps std::isnan so the expectations below read as one call on the restored float fields.
bool isNaN(float value)
{
    return std::isnan(value);
}

// A row that supports every band, with distinct calibrations and noise
// floors: 2.4 GHz 30, 5 GHz -20, 900 MHz 10.
StoredHardwareInfo fullRow(uint8_t product)
{
    StoredHardwareInfo row;
    row.id = 1;
    row.product = product;
    row.version = 3;
    row.candidate = 4;
    row.fpga_protocol = 5;
    row.fpga_version = 6;
    row.silicon_id = "00c0ffee";
    // All nine support flags are set, so every band's calibration and each product's full table
    // apply; the tests clear single flags to see what each one controls.
    row.support_2p4GHz = row.support_5GHz = row.support_6E = 1;
    row.support_900MHz = row.support_433MHz = row.support_315MHz = 1;
    row.support_ssid = row.support_power = row.support_rssi_zoom = 1;
    row.calib_2p4GHz_multiplier = 0.5f;
    row.calib_2p4GHz_offset = -120.0f;
    // The expected 2.4 GHz range fits offset plus multiplier times floor at the bottom and offset
    // plus multiplier times 255 at the top: -120 + 0.5 × 30 = -105 and -120 + 0.5 × 255 = 7.5.
    row.calib_2p4GHz_noise_floor = 30.0f;
    row.calib_5GHz_multiplier = 0.5f;
    row.calib_5GHz_offset = -125.0f;
    row.calib_5GHz_noise_floor = -20.0f;
    row.calib_900MHz_multiplier = 0.25f;
    row.calib_900MHz_offset = -130.0f;
    row.calib_900MHz_noise_floor = 10.0f;
    row.calib_433MHz_multiplier = 0.3f;
    row.calib_433MHz_offset = -131.0f;
    row.calib_315MHz_multiplier = 0.35f;
    row.calib_315MHz_offset = -132.0f;
    row.calib_power_multiplier = 0.25f;
    row.calib_power_offset = -60.0f;
    return row;
}

using Ints = std::array<int32_t, 4>;
using Floats = std::array<float, 4>;

// Copies a four-element C array into a std::array so EXPECT_EQ can compare a whole per-band table
// at once and print both sides on a mismatch.
Ints ints(const int32_t (&values)[4])
{
    return {values[0], values[1], values[2], values[3]};
}

Floats floats(const float (&values)[4])
{
    return {values[0], values[1], values[2], values[3]};
}

// Each case passes the same full row for one product through hardwareInfoFrom and compares that
// product's tables; product 8 has no table of its own and is expected to match a
// default-constructed HardwareInfo.
TEST(RestorationTest, ProductTables)
{
    // A default-constructed HardwareInfo supplies the expected values for the product without a
    // table, so that case follows any change to the defaults.
    const HardwareInfo defaults;
    const struct {
        uint8_t product;
        uint8_t modelByte;
        bool attenuation;
        int32_t attenuationSteps;
        std::array<uint8_t, 5> segments;
        Ints points, logged, density;
        Floats periods;
        int32_t samplesPerBlock;
        float firstTiming, secondTiming;
        std::size_t timeScales;
        int32_t fastCount;
        std::size_t amplitudeScales;
    } cases[] = {
        {2, 0, true, 8, {6, 0, 2, 0, 1}, {0, 100, 0, 1000}, {0, 96, 0, 1000}, {256, 226, 0, 256},
         {0.25f, 0.1f, 0.1f, 0.1f}, 0, 0.0f, 20.0f, 18, 4, 1},
        {6, 1, false, 0, {1, 0, 1, 1, 1}, {0, 256, 0, 1000}, {0, 245, 0, 1000}, {256, 226, 0, 256},
         {0.25f, 0.2f, 0.2f, 0.1f}, 0, 110.0f, 20.0f, 18, 4, 1},
        {7, 1, false, 0, {1, 0, 1, 1, 1}, {0, 256, 512, 1000}, {0, 245, 512, 1000}, {256, 226, 276, 256},
         {0.25f, 0.25f, 1.25f, 0.1f}, 0, 0.0f, 4.0f, 0, -1, 0},
        {10, 1, false, 0, {1, 0, 1, 1, 1}, {0, 256, 512, 1000}, {0, 245, 512, 1000}, {256, 226, 276, 256},
         {0.25f, 0.25f, 1.25f, 0.1f}, 0, 0.0f, 4.0f, 0, -1, 0},
        {11, 1, false, 0, {1, 1, 0, 0, 1}, {256, 0, 0, 1000}, {256, 0, 0, 1000}, {246, 256, 256, 256},
         {0.25f, 0.25f, 1.25f, 0.1f}, 0, 0.0f, 4.0f, 0, -1, 0},
        {12, 1, false, 0, {1, 0, 1, 1, 1}, {0, 256, 512, 768}, {0, 245, 512, 768}, {256, 226, 276, 256},
         {0.25f, 0.125f, 0.5f, 0.75f}, 0, 0.0f, 4.0f, 0, -1, 0},
        // A product without a table keeps the defaults.
        {8, 0, false, 0, {1, 1, 1, 1, 1}, ints(defaults.sweepPointsPerSpan), ints(defaults.loggedBins),
         ints(defaults.densityLevels), floats(defaults.sweepPeriod), 240, 0.0f, 2.0f, 0, -1, 0},
    };
    for (const auto& c : cases) {
        // Puts the product number in any failure message, since all cases run in one test.
        SCOPED_TRACE(int(c.product));
        const HardwareInfo info = ReplayRestoration::hardwareInfoFrom(fullRow(c.product));
        EXPECT_EQ(info.product, c.product);
        EXPECT_EQ(info.modelByte, c.modelByte);
        EXPECT_EQ(info.supportsAttenuation, c.attenuation);
        EXPECT_EQ(info.attenuationStepCount, c.attenuationSteps);
        // segmentCounts is a raw array of five bytes; copying both sides into vectors lets one
        // EXPECT_EQ compare all five and print them.
        EXPECT_EQ(std::vector<uint8_t>(info.segmentCounts, info.segmentCounts + 5),
                  std::vector<uint8_t>(c.segments.begin(), c.segments.end()));
        EXPECT_EQ(ints(info.sweepPointsPerSpan), c.points);
        EXPECT_EQ(ints(info.loggedBins), c.logged);
        EXPECT_EQ(ints(info.densityLevels), c.density);
        EXPECT_EQ(floats(info.sweepPeriod), c.periods);
        EXPECT_EQ(info.powerSamplesPerBlock, c.samplesPerBlock);
        // Every product in the table, including the one without its own table, is expected to
        // restore a power period of 0.1.
        EXPECT_EQ(info.powerPeriod, 0.1f);
        EXPECT_EQ(info.ssidFirstListDelay, c.firstTiming);
        EXPECT_EQ(info.ssidListPeriod, c.secondTiming);
        EXPECT_EQ(info.timeScales.size(), c.timeScales);
        EXPECT_EQ(info.fastTimeScaleCount, c.fastCount);
        // In every case the decimation reference scale equals the fast time-scale count, including
        // -1 for products with no time scales.
        EXPECT_EQ(info.decimationReferenceScale, c.fastCount);
        EXPECT_EQ(info.amplitudeScales.size(), c.amplitudeScales);
    }
    // Product 2 is the only case with 18 time scales, so its first, fifth and last entries are
    // spot-checked here.
    const HardwareInfo zentrix = ReplayRestoration::hardwareInfoFrom(fullRow(2));
    EXPECT_EQ(zentrix.timeScales.front(), 1.0f);
    EXPECT_EQ(zentrix.timeScales[4], 0.04f);
    EXPECT_EQ(zentrix.timeScales.back(), 0.000002f);
    EXPECT_EQ(zentrix.amplitudeScales.front(), 1.0f);
}

TEST(RestorationTest, IdentityAndCapabilities)
{
    // Product 12 with 5 GHz support cleared, to see which SSID bands follow the band flags.
    StoredHardwareInfo row = fullRow(12);
    row.support_5GHz = 0;
    const float attenuation[8] = {0.5f, 1.5f, -2.0f, 0, 0, 0, 0, 7.25f};
    // The eight attenuation calibrations are written as raw bytes, and the memcmp below checks
    // that they come back bit for bit, zeros included.
    std::memcpy(row.calib_attenuation, attenuation, sizeof attenuation);
    const HardwareInfo info = ReplayRestoration::hardwareInfoFrom(row);
    EXPECT_EQ(info.version, 3);
    EXPECT_EQ(info.candidate, 4);
    EXPECT_EQ(info.fpga_protocol, 5);
    EXPECT_EQ(info.fpga_version, 6);
    EXPECT_EQ(info.silicon_id, "00c0ffee");
    // fullRow sets all three sub-1 GHz flags, so sub-GHz support is expected here.
    EXPECT_TRUE(info.supportSubGHz);
    EXPECT_TRUE(info.supportSsid[0]);
    EXPECT_TRUE(info.supportSsid[1]);
    // With support_5GHz cleared, only the third SSID entry is expected to be clear while the first
    // two stay set.
    EXPECT_FALSE(info.supportSsid[2]);
    EXPECT_FALSE(info.scansWhileSweeping);
    EXPECT_TRUE(info.support_rssi_zoom);
    EXPECT_EQ(std::memcmp(info.calib_attenuation, attenuation, sizeof attenuation), 0);

    // With support_ssid cleared, all three entries are expected clear even though the band flags
    // are unchanged.
    row.support_ssid = 0;
    const HardwareInfo silent = ReplayRestoration::hardwareInfoFrom(row);
    EXPECT_FALSE(silent.supportSsid[0] || silent.supportSsid[1] || silent.supportSsid[2]);
}

TEST(RestorationTest, BandCalibrationsAndRanges)
{
    // 2.4 GHz: 0.5, -120, floor 30 -> -105 .. 7.5, 226 rows.
    StoredHardwareInfo row6 = fullRow(6);
    const HardwareInfo info6 = ReplayRestoration::hardwareInfoFrom(row6);
    EXPECT_EQ(info6.displayRange[HardwareInfo::Band2_4GHz].bottom, -105.0f);
    EXPECT_EQ(info6.displayRange[HardwareInfo::Band2_4GHz].top, 7.5f);
    // 256 minus the floor of 30 gives the 226 density rows.
    EXPECT_EQ(info6.densityLevels[HardwareInfo::Band2_4GHz], 226);
    EXPECT_EQ(info6.calibration[HardwareInfo::Cal2_4GHz].multiplier, 0.5f);
    EXPECT_EQ(info6.calibration[HardwareInfo::Cal2_4GHz].offset, -120.0f);
    EXPECT_EQ(info6.noiseFloor[HardwareInfo::Band2_4GHz], 30);
    // A negative floor puts the floor level below the offset: the range
    // starts at the offset.
    EXPECT_EQ(info6.displayRange[HardwareInfo::Band5GHz].bottom, -125.0f);
    // The floor is held as an unsigned byte, so a stored -20 reads back as 236.
    EXPECT_EQ(info6.noiseFloor[HardwareInfo::Band5GHz], uint8_t(int8_t(-20)));

    // 6E: the 6 GHz band is calibrated like 5 GHz, and its floor sets the
    // 5 GHz rows; without 6 GHz those are 256.
    const HardwareInfo info12 = ReplayRestoration::hardwareInfoFrom(fullRow(12));
    EXPECT_EQ(info12.calibration[HardwareInfo::Cal6GHz].multiplier, 0.5f);
    EXPECT_EQ(info12.calibration[HardwareInfo::Cal6GHz].offset, -125.0f);
    EXPECT_EQ(info12.noiseFloor[HardwareInfo::Band6GHz], info12.noiseFloor[HardwareInfo::Band5GHz]);
    // The 6 GHz floor of -20 gives 256 - (-20) = 276 rows for the 5 GHz band, matching product
    // 12's table.
    EXPECT_EQ(info12.densityLevels[HardwareInfo::Band5GHz], 256 + 20);
    StoredHardwareInfo no6 = fullRow(12);
    no6.support_6E = 0;
    const HardwareInfo info12no6 = ReplayRestoration::hardwareInfoFrom(no6);
    // With 6E support cleared, the 6 GHz calibration and range are NaN, its floor is 0, and the 5
    // GHz band falls back to 256 rows.
    EXPECT_TRUE(isNaN(info12no6.calibration[HardwareInfo::Cal6GHz].multiplier));
    EXPECT_TRUE(isNaN(info12no6.calibration[HardwareInfo::Cal6GHz].offset));
    EXPECT_TRUE(isNaN(info12no6.displayRange[HardwareInfo::Band6GHz].bottom));
    EXPECT_TRUE(isNaN(info12no6.displayRange[HardwareInfo::Band6GHz].top));
    EXPECT_EQ(info12no6.noiseFloor[HardwareInfo::Band6GHz], 0);
    EXPECT_EQ(info12no6.densityLevels[HardwareInfo::Band5GHz], 256);

    // Sub-1 GHz: 900 MHz wins over 433 MHz, which wins over 315 MHz.
    const struct {
        uint8_t s900, s433, s315;
        float multiplier;
    } regions[] = {{1, 1, 1, 0.25f}, {0, 1, 1, 0.3f}, {0, 1, 0, 0.3f}, {0, 0, 1, 0.35f}};
    for (const auto& r : regions) {
        StoredHardwareInfo row = fullRow(11);
        row.support_900MHz = r.s900;
        row.support_433MHz = r.s433;
        row.support_315MHz = r.s315;
        EXPECT_EQ(ReplayRestoration::hardwareInfoFrom(row).calibration[HardwareInfo::CalSub1GHz].multiplier,
                  r.multiplier);
    }
    // With no sub-1 GHz flag set, sub-GHz support is off, the calibration is NaN and the band
    // keeps 256 rows.
    StoredHardwareInfo noSub1 = fullRow(11);
    noSub1.support_900MHz = noSub1.support_433MHz = noSub1.support_315MHz = 0;
    const HardwareInfo infoNoSub1 = ReplayRestoration::hardwareInfoFrom(noSub1);
    EXPECT_FALSE(infoNoSub1.supportSubGHz);
    EXPECT_TRUE(isNaN(infoNoSub1.calibration[HardwareInfo::CalSub1GHz].multiplier));
    EXPECT_EQ(infoNoSub1.densityLevels[HardwareInfo::Sub1GHz], 256);
}

TEST(RestorationTest, PowerRangeAndOddNoiseFloors)
{
    StoredHardwareInfo row = fullRow(7);
    HardwareInfo info = ReplayRestoration::hardwareInfoFrom(row);
    EXPECT_EQ(info.powerRange.bottom, -60.0f);
    // Power uses the same top rule as the bands: -60 + 0.25 × 255 = 3.75.
    EXPECT_EQ(info.powerRange.top, 3.75f);
    EXPECT_EQ(info.calibration[HardwareInfo::CalPower].multiplier, 0.25f);
    row.support_power = 0;
    info = ReplayRestoration::hardwareInfoFrom(row);
    EXPECT_TRUE(isNaN(info.powerRange.bottom));
    EXPECT_TRUE(isNaN(info.powerRange.top));

    // The stored floor is truncated and taken as a signed byte; values with
    // no number, or far beyond any byte, never reach an integer unchecked.
    const struct {
        float stored;
        int8_t expected;
    } floors[] = {{30.9f, 30}, {-20.5f, -20}, {200.0f, -56}, {std::nanf(""), 0}, {INFINITY, 0}, {3.0e9f, -1}};
    for (const auto& f : floors) {
        SCOPED_TRACE(f.stored);
        row.calib_2p4GHz_noise_floor = f.stored;
        info = ReplayRestoration::hardwareInfoFrom(row);
        EXPECT_EQ(int8_t(info.noiseFloor[HardwareInfo::Band2_4GHz]), f.expected);
        // The density rows are 256 minus the signed floor, so -56 gives 312 and 0 gives 256.
        EXPECT_EQ(info.densityLevels[HardwareInfo::Band2_4GHz], 256 - f.expected);
    }
}

TEST(RestorationTest, SpectrumSnapshotRestoresBandAndRegion)
{
    // Resets AppState once so the band codes are applied to a known starting state.
    resetAppState();
    const struct {
        uint8_t code;
        int32_t band;
        uint8_t subBand;
    } cases[] = {{0, 0, 5}, {1, 1, 5}, {2, 2, 0}, {8, 2, 6}, {9, 2, 7}, {10, 3, 5}, {11, 0, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.code));
        // The sub-band is put back to 5 before each case, so a code that does not set it shows as
        // 5 instead of the previous case's value.
        state().spectrum_settings.subBand = 5;
        StoredAppState row;
        row.id = 1;
        row.display_mode = true;
        row.spectrum_band = c.code;
        row.internal_atten_index = 3;
        row.external_atten = -6.5f;
        ReplayRestoration::applySettings(row, state());
        EXPECT_EQ(state().spectrum_settings.band, c.band);
        EXPECT_EQ(state().spectrum_settings.subBand, c.subBand);
        EXPECT_EQ(state().common_settings.internal_atten_index, 3);
        EXPECT_EQ(state().common_settings.external_atten, -6.5f);
        // The stored display_mode of true is expected to restore as 1.
        EXPECT_EQ(state().common_settings.display_mode, 1);
    }
}

// A power-mode snapshot written by the recorder and read back restores the
// trigger settings it was written from.
class PowerSnapshotTest : public DataStepTest {};

TEST_F(PowerSnapshotTest, WrittenAndRestoredGivesTheSameTriggerSettings)
{
    const struct {
        uint8_t triggerAuto, triggerPower, analogSlope, digitalType, slope1, slope2;
    } cases[] = {{1, 0, 0, 2, 1, 0}, {0, 1, 1, 3, 0, 1}, {1, 1, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 0}};
    // Each recordAppState adds one row after this, so the pre-increment below gives the id of the
    // row just written.
    int64_t settingsId = 1; // the new database's own snapshot
    for (const auto& c : cases) {
        // triggerAuto × 10 + triggerPower gives 10, 1, 11 and 0, a distinct label for each of the
        // four cases.
        SCOPED_TRACE(int(c.triggerAuto) * 10 + c.triggerPower);
        PowerSettings& power = state().power_setting;
        power.timeScaleIndex = 7;
        power.amplitudeScaleIndex = 2;
        power.triggerPosition = 0.25f;
        power.triggerHoldoff = 0.5f;
        power.triggerAuto = c.triggerAuto;
        power.triggerPower = c.triggerPower;
        power.analogLevel = -42.5f;
        power.analogSlope = c.analogSlope;
        power.digitalType = c.digitalType;
        power.digitalSource1 = 2;
        power.digitalSource2 = 3;
        power.digitalSlope1 = c.slope1;
        power.digitalSlope2 = c.slope2;
        state().common_settings.display_mode = 0;
        live().recordAppState(false);
        // Keeps the values as recorded, since power is a reference into the state that is reset
        // before restoring.
        const PowerSettings written = power;
        const StoredAppState row = live().readAppState(++settingsId);
        ASSERT_EQ(row.id, settingsId);
        ASSERT_FALSE(row.display_mode);

        // Power settings go back to their defaults and the display mode is set the opposite way,
        // so each expected value can only come from the restored row, and the display-mode change
        // can only come from applySettings.
        state().power_setting = PowerSettings();
        state().common_settings.display_mode = 1;
        state().displayModeChanged = false;
        ReplayRestoration::applySettings(row, state());
        EXPECT_EQ(state().common_settings.display_mode, 0);
        EXPECT_TRUE(state().displayModeChanged);
        EXPECT_EQ(power.timeScaleIndex, written.timeScaleIndex);
        EXPECT_EQ(power.amplitudeScaleIndex, written.amplitudeScaleIndex);
        EXPECT_EQ(power.triggerPosition, written.triggerPosition);
        // The holdoff is expected to be 0 after restoring, not the 0.5 that was set before
        // writing.
        EXPECT_EQ(power.triggerHoldoff, 0.0f);
        EXPECT_EQ(power.triggerAuto, written.triggerAuto);
        EXPECT_EQ(power.triggerPower, written.triggerPower);
        EXPECT_EQ(power.analogLevel, written.analogLevel);
        EXPECT_EQ(power.analogSlope, written.analogSlope);
        EXPECT_EQ(power.digitalType, written.digitalType);
        EXPECT_EQ(power.digitalSource1, written.digitalSource1);
        EXPECT_EQ(power.digitalSource2, written.digitalSource2);
        EXPECT_EQ(power.digitalSlope1, written.digitalSlope1);
        EXPECT_EQ(power.digitalSlope2, written.digitalSlope2);
    }
}

} // namespace
