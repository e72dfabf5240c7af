/*
 * Rebuilds, for replay, the accessory description and the display settings that were in force when
 * events were recorded. hardwareInfoFrom copies a stored hardware row, derives each band's
 * calibration, display range and noise floor through setBand, and then lets applyProductTable fill
 * in the per-product values the row lacks. It must run in that order, because some density rows
 * subtract a noise floor that setBand has just stored. applySettings copies a stored settings row
 * into AppState through atomic stores, leaving alone whatever the user chose to keep.
 */
#include "ReplayRestoration.h"

#include "AppState.h"
#include "AtomicAccess.h"
#include "SettingsPicks.h"
#include "StoredAppState.h"
#include "StoredHardwareInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Marks a period the product table does not set, and fills calibrations and ranges of unsupported
// bands.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Sentinel in integer table fields: leave the HardwareInfo constructor's value unchanged.
constexpr int32_t kKeep = -1;

// The stored columns of one band.
struct BandColumns {
    float multiplier;
    float offset;
    float noiseFloor;
};

// A density-row count: `base`, less the signed noise-floor byte of
// `floorBand` when that is a band index (kKeep: no subtraction). A base of
// kKeep leaves the default.
struct DensityRule {
    int32_t base;
    int floorBand;
};

// What a stored row does not hold, per product. Per-band arrays are ordered
// sub-1 GHz, 2.4 GHz, 5 GHz, 6 GHz; kKeep (or NaN for periods) keeps the
// default.
struct ProductTable {
    uint8_t product;
    uint8_t modelByte;
    bool supportsAttenuation;
    int32_t attenuationStepCount;
    uint8_t segmentCounts[4];
    int32_t sixGHzSegments;
    int32_t sweepPointsPerSpan[4];
    int32_t loggedBins[4];
    DensityRule densityLevels[4];
    float sweepPeriod[4];
    float ssidFirstListDelay;
    float ssidListPeriod;
    bool powerScales; // the 18 time-scale steps, amplitude 1.0, fast count 4
};

constexpr int kSub = HardwareInfo::Sub1GHz;
constexpr int k24 = HardwareInfo::Band2_4GHz;
constexpr int k5 = HardwareInfo::Band5GHz;
constexpr int k6 = HardwareInfo::Band6GHz;

// One entry per product id; hardwareInfoFrom applies the entry whose product matches, and the enum
// values are distinct. Two of the entries are identical apart from their ids.
const ProductTable kProducts[] = {
    {ReplayRestoration::Zentrix, 0, true, 8, {6, 0, 2, 0}, kKeep,
     {0, 100, 0, kKeep}, {0, 96, 0, kKeep},
     {{256, kKeep}, {256, k24}, {0, kKeep}, {kKeep, kKeep}},
     {0.25f, 0.1f, 0.1f, kNaN}, 0.0f, 20.0f, true},
    {ReplayRestoration::Zentrix2, 1, false, 0, {1, 0, 1, 1}, kKeep,
     {0, 256, 0, kKeep}, {0, 245, 0, kKeep},
     {{256, kKeep}, {256, k24}, {0, kKeep}, {kKeep, kKeep}},
     {0.25f, 0.2f, 0.2f, kNaN}, 110.0f, 20.0f, true},
    {ReplayRestoration::Zentrix25, 1, false, 0, {1, 0, 1, 1}, kKeep,
     {0, 256, 512, kKeep}, {0, 245, 512, kKeep},
     {{256, kKeep}, {256, k24}, {256, k5}, {kKeep, kKeep}},
     {0.25f, 0.25f, 1.25f, kNaN}, 0.0f, 4.0f, false},
    {ReplayRestoration::Zentrix25_v2, 1, false, 0, {1, 0, 1, 1}, kKeep,
     {0, 256, 512, kKeep}, {0, 245, 512, kKeep},
     {{256, kKeep}, {256, k24}, {256, k5}, {kKeep, kKeep}},
     {0.25f, 0.25f, 1.25f, kNaN}, 0.0f, 4.0f, false},
    {ReplayRestoration::ZentrixS1G, 1, false, 0, {1, 1, 0, 0}, kKeep,
     {256, 0, 0, kKeep}, {256, 0, 0, kKeep},
     {{256, kSub}, {256, kKeep}, {256, kKeep}, {kKeep, kKeep}},
     {0.25f, 0.25f, 1.25f, kNaN}, 0.0f, 4.0f, false},
    // The 6E model's 5 GHz rows follow the 6 GHz noise floor: its 6 GHz
    // sweeps are recorded with the 5 GHz calibration.
    {ReplayRestoration::Zentrix6E, 1, false, 0, {1, 0, 1, 1}, 1,
     {0, 256, 512, 768}, {0, 245, 512, 768},
     {{256, kKeep}, {256, k24}, {256, k6}, {kKeep, kKeep}},
     {0.25f, 0.125f, 0.5f, 0.75f}, 0.0f, 4.0f, false},
};

// Eighteen descending time-scale steps, installed only for products whose table sets powerScales.
const float kTimeScales[] = {1.0f,    0.4f,    0.2f,    0.1f,     0.04f,    0.02f,    0.01f,     0.004f,    0.002f,
                             0.001f,  0.0004f, 0.0002f, 0.0001f,  0.00004f, 0.00002f, 0.00001f, 0.000004f, 0.000002f};

// The stored noise floor truncated to an integer and taken as a signed
// byte; a value with no number reads as 0.
int8_t noiseFloorByte(float stored)
{
    // Truncation goes toward zero, so -95.7 becomes -95. A NaN or infinite stored value yields 0
    // rather than reaching the integer conversion below.
    const double truncated = std::trunc(static_cast<double>(stored));
    if (!std::isfinite(truncated))
        return 0;
    // Clamping to the int32 range keeps the double-to-int32 conversion defined; only the low byte
    // survives afterwards.
    const double held = std::clamp(truncated, -2147483648.0, 2147483647.0);
    // The low 8 bits are read as two's complement: -95 stays -95, while 200 (0xC8) reads as -56.
    return static_cast<int8_t>(static_cast<uint8_t>(static_cast<uint32_t>(static_cast<int32_t>(held)) & 0xFFu));
}

// Fills one band's calibration, display range and noise-floor byte. The band index and the
// calibration index are separate, so one set of columns can serve another band's slot.
void setBand(HardwareInfo& info, int bandIndex, int calibrationIndex, bool supported, const BandColumns& columns)
{
    HardwareInfo::Calibration& calibration = info.calibration[calibrationIndex];
    HardwareInfo::Range& range = info.displayRange[bandIndex];
    // Unsupported bands get NaN calibration and range and a zero floor, so callers can tell them
    // from real values.
    if (!supported) {
        calibration = {kNaN, kNaN};
        range = {kNaN, kNaN};
        info.noiseFloor[bandIndex] = 0;
        return;
    }
    const float m = columns.multiplier;
    const float b = columns.offset;
    const int8_t n = noiseFloorByte(columns.noiseFloor);
    calibration = {m, b};
    info.noiseFloor[bandIndex] = static_cast<uint8_t>(n);
    // The value of the top raw reading, 255. The range spans that value and the offset in
    // whichever order a negative multiplier gives.
    const float full = 255.0f * m + b;
    const float low = std::min(b, full);
    const float floorLevel = static_cast<float>(n) * m + b;
    range.top = std::max(b, full);
    // The bottom is the noise-floor level when it sits above the lower end. With m=-0.5, b=0,
    // n=10: full=-127.5, top=0, floor=-5 > -127.5, so bottom=-5. With m=0.5, b=-120, n=-95:
    // floor=-167.5 is below -120, so bottom=-120.
    range.bottom = floorLevel > low ? floorLevel : low;
}

void applyProductTable(HardwareInfo& info, const ProductTable& table)
{
    info.modelByte = table.modelByte;
    info.supportsAttenuation = table.supportsAttenuation;
    info.attenuationStepCount = table.attenuationStepCount;
    // Copies only the first four segment counts; the fifth slot changes only when sixGHzSegments
    // is set.
    std::copy(std::begin(table.segmentCounts), std::end(table.segmentCounts), info.segmentCounts);
    if (table.sixGHzSegments != kKeep)
        info.segmentCounts[4] = static_cast<uint8_t>(table.sixGHzSegments);
    for (int k = 0; k < 4; ++k) {
        if (table.sweepPointsPerSpan[k] != kKeep)
            info.sweepPointsPerSpan[k] = table.sweepPointsPerSpan[k];
        if (table.loggedBins[k] != kKeep)
            info.loggedBins[k] = table.loggedBins[k];
        const DensityRule& rule = table.densityLevels[k];
        if (rule.base != kKeep)
            info.densityLevels[k] =
                rule.base - (rule.floorBand != kKeep ? static_cast<int8_t>(info.noiseFloor[rule.floorBand]) : 0);
        if (!std::isnan(table.sweepPeriod[k]))
            info.sweepPeriod[k] = table.sweepPeriod[k];
    }
    // Set for every tabled product, whatever its other entries say.
    info.powerSamplesPerBlock = 0;
    info.powerPeriod = 0.1f;
    info.ssidFirstListDelay = table.ssidFirstListDelay;
    info.ssidListPeriod = table.ssidListPeriod;
    // Without power scales, timeScales and amplitudeScales keep their defaults and the two counts
    // become -1.
    if (table.powerScales) {
        info.timeScales.assign(std::begin(kTimeScales), std::end(kTimeScales));
        info.fastTimeScaleCount = 4;
        info.decimationReferenceScale = 4;
        info.amplitudeScales = {1.0f};
    } else {
        info.fastTimeScaleCount = -1;
        info.decimationReferenceScale = -1;
    }
}

} // namespace

HardwareInfo ReplayRestoration::hardwareInfoFrom(const StoredHardwareInfo& row)
{
    // Fields the row does not describe (the model-specific discovery and
    // capability bytes, the discovery word) keep the constructor's values,
    // except the one capability whose default is set.
    HardwareInfo info;
    info.product = row.product;
    info.version = row.version;
    info.candidate = row.candidate;
    info.fpga_protocol = row.fpga_protocol;
    info.fpga_version = row.fpga_version;

    // Any nonzero stored byte counts as supported.
    info.support_900MHz = row.support_900MHz != 0;
    info.support_433MHz = row.support_433MHz != 0;
    info.support_315MHz = row.support_315MHz != 0;
    info.support_2p4GHz = row.support_2p4GHz != 0;
    info.support_5GHz = row.support_5GHz != 0;
    info.support_6E = row.support_6E != 0;
    info.support_power = row.support_power != 0;
    info.support_rssi_zoom = row.support_rssi_zoom != 0;
    // Sub-1 GHz is supported when any of its three bands is.
    info.supportSubGHz = info.support_900MHz || info.support_433MHz || info.support_315MHz;
    const bool scans = row.support_ssid != 0;
    // SSID scanning is recorded as one flag and is granted only to the bands the row supports.
    // Index 0 is sub-1 GHz, 1 is 2.4 GHz and 2 is 5 GHz.
    info.supportSsid[0] = scans && info.supportSubGHz;
    info.supportSsid[1] = scans && info.support_2p4GHz;
    info.supportSsid[2] = scans && info.support_5GHz;
    info.scansWhileSweeping = false;

    info.silicon_id = row.silicon_id;
    static_assert(sizeof row.calib_attenuation == sizeof info.calib_attenuation, "eight 32-bit words");
    // Raw byte copy of the eight attenuation words; the static_assert stops it from compiling if
    // the two arrays ever differ in size.
    std::memcpy(info.calib_attenuation, row.calib_attenuation, sizeof info.calib_attenuation);

    info.calibration[HardwareInfo::CalPower] = {row.calib_power_multiplier, row.calib_power_offset};
    if (info.support_power) {
        const float offset = row.calib_power_offset;
        // Same span as setBand's, from raw 0 to 255, but with no noise-floor limit.
        const float full = 255.0f * row.calib_power_multiplier + offset;
        info.powerRange = {std::min(offset, full), std::max(offset, full)};
    } else {
        info.powerRange = {kNaN, kNaN};
    }

    const BandColumns band24{row.calib_2p4GHz_multiplier, row.calib_2p4GHz_offset, row.calib_2p4GHz_noise_floor};
    const BandColumns band5{row.calib_5GHz_multiplier, row.calib_5GHz_offset, row.calib_5GHz_noise_floor};
    // The 900 MHz columns win over the 433 MHz ones, and those over 315 MHz.
    BandColumns sub1{row.calib_315MHz_multiplier, row.calib_315MHz_offset, row.calib_315MHz_noise_floor};
    // Assignment order gives 900 MHz the last word. A row that claims none of the three bands
    // still takes the 315 MHz columns, but setBand then discards them as unsupported.
    if (info.support_433MHz)
        sub1 = {row.calib_433MHz_multiplier, row.calib_433MHz_offset, row.calib_433MHz_noise_floor};
    if (info.support_900MHz)
        sub1 = {row.calib_900MHz_multiplier, row.calib_900MHz_offset, row.calib_900MHz_noise_floor};
    setBand(info, HardwareInfo::Band2_4GHz, HardwareInfo::Cal2_4GHz, info.support_2p4GHz, band24);
    setBand(info, HardwareInfo::Band5GHz, HardwareInfo::Cal5GHz, info.support_5GHz, band5);
    // 6 GHz sweeps are recorded with the 5 GHz calibration.
    setBand(info, HardwareInfo::Band6GHz, HardwareInfo::Cal6GHz, info.support_6E, band5);
    setBand(info, HardwareInfo::Sub1GHz, HardwareInfo::CalSub1GHz, info.supportSubGHz, sub1);

    // Must follow the setBand calls, because density rules read noiseFloor. A product with no
    // entry keeps the constructor's values.
    for (const ProductTable& table : kProducts)
        if (table.product == info.product)
            applyProductTable(info, table);
    return info;
}

void ReplayRestoration::applySettings(const StoredAppState& row, AppState& state)
{
    // Bitmask of SettingsPicks the user wants kept during replay; it is read once so every check
    // in the call sees the same value.
    const uint8_t keeps = state.replayKeeps.load();
    CommonSettings& common = state.common_settings;
    if (!(keeps & SettingsPicks::InternalAttenuation))
        atomicStore(common.internal_atten_index, row.internal_atten_index);
    if (!(keeps & SettingsPicks::ExternalAttenuation))
        atomicStore(common.external_atten, row.external_atten);
    // Any nonzero stored mode means spectrum (1); zero means power (0).
    const uint8_t mode = row.display_mode ? 1 : 0;
    // The flag is raised only on an actual change; it is never cleared here.
    if (atomicLoad(common.display_mode) != mode) {
        atomicStore(common.display_mode, mode);
        state.displayModeChanged = true;
    }

    if (mode == 1) {
        SpectrumSettings& spectrum = state.spectrum_settings;
        // The user's band, kept only where the file holds sweeps, stands.
        if (keeps & SettingsPicks::Band)
            return;
        const uint8_t code = row.spectrum_band;
        // Maps stored codes to bands: 1 becomes 1, 2 to 9 become 2, 10 becomes 3, and anything
        // else becomes 0.
        int32_t band = 0;
        if (code == 1)
            band = 1;
        else if (code >= 2 && code <= 9)
            band = 2;
        else if (code == 10)
            band = 3;
        atomicStore(spectrum.band, band);
        if (band == 2)
            atomicStore(spectrum.subBand, static_cast<uint8_t>(code - 2));
        return;
    }

    PowerSettings& power = state.power_setting;
    atomicStore(power.timeScaleIndex, static_cast<int32_t>(row.power_time_index));
    atomicStore(power.amplitudeScaleIndex, static_cast<int32_t>(row.power_amplitude_index));
    atomicStore(power.triggerPosition, row.power_trigger_position);
    // Holdoff is not stored, so it always restarts at zero.
    atomicStore(power.triggerHoldoff, 0.0f);
    // A stored value of 1 maps to 0 and every other value to 1; the same inversion applies to the
    // trigger type below.
    atomicStore(power.triggerAuto, static_cast<uint8_t>(row.power_trigger_mode == 1 ? 0 : 1));
    atomicStore(power.triggerPower, static_cast<uint8_t>(row.power_trigger_type == 1 ? 0 : 1));
    atomicStore(power.analogLevel, row.power_analog_level);
    atomicStore(power.analogSlope, static_cast<uint8_t>(row.power_analog_slope == 1 ? 1 : 0));
    const uint8_t digitalType = row.power_digital_type;
    // Types outside 1 to 3 fall back to 0.
    atomicStore(power.digitalType, static_cast<uint8_t>(digitalType >= 1 && digitalType <= 3 ? digitalType : 0));
    atomicStore(power.digitalSource1, row.power_digital_source1);
    atomicStore(power.digitalSource2, row.power_digital_source2);
    atomicStore(power.digitalSlope1, static_cast<uint8_t>(row.power_digital_slope1 == 1 ? 1 : 0));
    atomicStore(power.digitalSlope2, static_cast<uint8_t>(row.power_digital_slope2 == 1 ? 1 : 0));
}
