#pragma once

#include "HardwareInfo.h"

#include <cstdint>

struct StoredHardwareInfo;

// The band code of the capture database (APP_STATE.spectrum_band, and the
// band a spectrum event is encoded for): 0 2.4 GHz, 1 5 GHz, 2 to 9 sub-1 GHz
// with subBand 0 to 7, 10 6 GHz.
class BandCode {
public:
    static constexpr uint8_t k2_4GHz = 0;
    static constexpr uint8_t k5GHz = 1;
    static constexpr uint8_t kSub1GHzFirst = 2;
    static constexpr uint8_t kSub1GHzLast = 9;
    static constexpr uint8_t k6GHz = 10;

    // From the spectrum setting `band` (0 2.4, 1 5, 2 sub-1, 3 6 GHz) and
    // `subBand`; a subBand above 7 and any other band give 0.
    static uint8_t fromSettings(int32_t band, uint8_t subBand);

    // The calibration a sweep of this band code is recorded with: 6 GHz
    // sweeps use the 5 GHz calibration (the database keeps no 6 GHz one);
    // codes above 10 use multiplier 1, offset 0.
    static HardwareInfo::Calibration recordingCalibration(const HardwareInfo& info, uint8_t code);

    // The same choice over a stored hardware row, for decoding: codes 2 to 7
    // read the 900 MHz columns, 8 the 315 MHz and 9 the 433 MHz columns.
    static HardwareInfo::Calibration storedCalibration(const StoredHardwareInfo& row, uint8_t code);
};
