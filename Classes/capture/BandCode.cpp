/*
 * Turns the spectrum settings into a capture band code, and picks the calibration for a code: from
 * the hardware info while recording, or from a stored hardware row while decoding.
 */
#include "BandCode.h"

#include "StoredHardwareInfo.h"

uint8_t BandCode::fromSettings(int32_t band, uint8_t subBand)
{
    switch (band) {
    case 0: return k2_4GHz;
    case 1: return k5GHz;
    // Sub-band 3 gives code 5; a sub-band above 7 gives 0, which is also the 2.4 GHz code.
    case 2: return subBand <= kSub1GHzLast - kSub1GHzFirst ? static_cast<uint8_t>(kSub1GHzFirst + subBand) : 0;
    case 3: return k6GHz;
    default: return 0;
    }
}

HardwareInfo::Calibration BandCode::recordingCalibration(const HardwareInfo& info, uint8_t code)
{
    if (code == k2_4GHz)
        return info.calibration[HardwareInfo::Cal2_4GHz];
    if (code == k5GHz || code == k6GHz)
        return info.calibration[HardwareInfo::Cal5GHz];
    // Codes 0 and 1 have returned above, so this takes 2 to 9.
    if (code <= kSub1GHzLast)
        return info.calibration[HardwareInfo::CalSub1GHz];
    return {1.0f, 0.0f};
}

HardwareInfo::Calibration BandCode::storedCalibration(const StoredHardwareInfo& row, uint8_t code)
{
    if (code == k2_4GHz)
        return {row.calib_2p4GHz_multiplier, row.calib_2p4GHz_offset};
    if (code == k5GHz || code == k6GHz)
        return {row.calib_5GHz_multiplier, row.calib_5GHz_offset};
    // Codes 0 and 1 have returned above, so this takes 2 to 7.
    if (code <= 7)
        return {row.calib_900MHz_multiplier, row.calib_900MHz_offset};
    if (code == 8)
        return {row.calib_315MHz_multiplier, row.calib_315MHz_offset};
    if (code == 9)
        return {row.calib_433MHz_multiplier, row.calib_433MHz_offset};
    return {1.0f, 0.0f};
}
